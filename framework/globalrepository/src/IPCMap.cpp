/*
 * Shares text values by key through named memory segments, so that code holding a different map
 * under the same name tag can read them. A value is cut into chunks, one segment per chunk, and
 * the first chunk shorter than the full length marks its end. Set writes chunks through cached
 * segments and creates those it lacks; Get follows the chunk names in order, attaching to segments
 * that already exist. The cache m_segments keeps the mappings open, because Windows discards a
 * named mapping once its last handle and view are gone.
 */
#include "IPCMap.h"

#include <algorithm>
#include <cstring>

#include "ApplicationException.h"
#include "ErrorNames.h"
#include "FrameworkConfig_IDs.h"
#include "HeterogenousMap.h"
#include "kora/win32_base.h"
#include "kora/win32_memory.h"

namespace {

constexpr char kSourceName[] = "globalrepository\\IPCMap";
constexpr std::int32_t kNoGetLine = 120;
constexpr std::size_t kChunk = IPCBuffer::kChunkLength;

// The chunk text at the start of a view: up to its zero byte, never past the
// chunk (another library may have left anything there).
std::string ChunkText(const IPCBuffer* view) {
    return std::string(view->m_text, ::strnlen(view->m_text, kChunk));
}

void WriteChunk(IPCBuffer* view, const std::string& value, std::size_t offset) {
    // An offset at the end of the value gives length 0, and only the zero byte is written. A full
    // chunk puts that byte at index kChunk, so m_text needs room for one more than the chunk
    // length.
    const std::size_t length = offset < value.size() ? std::min(kChunk, value.size() - offset) : 0;
    std::memcpy(view->m_text, value.data() + offset, length);
    view->m_text[length] = '\0';
}

}  // namespace

// Creates the named mapping or, if the name already exists, attaches to it with its contents
// intact. Closing first lets an object be reused without leaking its old handle. The members are
// set only after both steps succeed, so a failure leaves the object closed.
template <class T>
bool CSharedStruct<T>::Create(const std::string& name) {
    Close();
    kora::win32::SECURITY_ATTRIBUTES attributes{sizeof(kora::win32::SECURITY_ATTRIBUTES), nullptr, TRUE};
    // INVALID_HANDLE_VALUE asks for memory backed by the paging file instead of a file on disk.
    kora::win32::HANDLE mapping =
        kora::win32::CreateFileMappingA(kora::win32::INVALID_HANDLE_VALUE, &attributes, kora::win32::PAGE_READWRITE,
                                        0, T::kSegmentSize, name.c_str());
    if (mapping == nullptr)
        return false;
    void* view = kora::win32::MapViewOfFile(mapping, kora::win32::FILE_MAP_ALL_ACCESS, 0, 0, 0);
    if (view == nullptr) {
        kora::win32::CloseHandle(mapping);
        return false;
    }
    m_mapping = mapping;
    m_name = name;
    m_view = static_cast<T*>(view);
    return true;
}

// Can be called repeatedly, since each member is cleared once it has been released.
template <class T>
void CSharedStruct<T>::Close() {
    if (m_view != nullptr) {
        kora::win32::UnmapViewOfFile(m_view);
        m_view = nullptr;
    }
    if (m_mapping != nullptr) {
        kora::win32::CloseHandle(m_mapping);
        m_mapping = nullptr;
    }
}

// The member bodies are in this source file, so the instantiation other sources link against has
// to be made here.
template class CSharedStruct<IPCBuffer>;

const std::string& GetIPCProcessTag() {
    // Built on the first call and then kept, so the thread part is that of the first caller and
    // names stay the same on other threads. Process 12 and thread 34 give "12_34-".
    static const std::string tag = std::to_string(kora::win32::GetCurrentProcessId()) + "_" +
                                   std::to_string(kora::win32::GetCurrentThreadId()) + "-";
    return tag;
}

// The first chunk uses the plain key, which lets Contains test a single name. For key "k", chunk 1
// is "k_#IPC_ARR[1]#_".
std::string CIPCMap::ChunkName(const std::string& normalizedKey, std::size_t n) {
    if (n == 0)
        return normalizedKey;
    return normalizedKey + "_#IPC_ARR[" + std::to_string(n) + "]#_";
}

std::string CIPCMap::SegmentName(const std::string& chunkName) {
    static const std::string start = FrameworkConfigIDs::IPCMapNamePrefix + GetIPCProcessTag();
    return start + chunkName;
}

CIPCMap::~CIPCMap() = default;

CIPCMap::Segment& CIPCMap::OpenSegment(const std::string& chunkName) {
    const std::string name = SegmentName(chunkName);
    RefPtr<Segment> segment(new Segment);
    if (!segment->Create(name)) {
        throw CApplicationException(ErrorNames::GENERAL_EXCEPTION,
                                    "IPC: the shared segment " + name + " cannot be created or mapped",
                                    kSourceName);
    }
    // Cached only after Create has succeeded. The cache's reference keeps the segment alive after
    // the local pointer goes, so the returned reference stays usable.
    m_segments[chunkName] = segment;
    return *segment;
}

void CIPCMap::Set(const std::string& key, const std::string& value) {
    const std::string normalized = NormalizeRepositoryKey(key);
    // The comparison includes the end on purpose. An empty value still writes one empty chunk, and
    // a value of exactly two full chunks writes an empty third one, without which Get would read
    // on into old text. Chunks left from a longer earlier value are not cleared, but Get stops
    // before them.
    for (std::size_t offset = 0, n = 0; offset <= value.size(); offset += kChunk, ++n) {
        const std::string chunkName = ChunkName(normalized, n);
        const auto cached = m_segments.find(chunkName);
        Segment& segment = cached != m_segments.end() ? *cached->second : OpenSegment(chunkName);
        WriteChunk(segment.View(), value, offset);
    }
}

std::string CIPCMap::Get(const std::string& key) {
    const std::string normalized = NormalizeRepositoryKey(key);
    std::string result;
    for (std::size_t n = 0;; ++n) {
        const std::string chunkName = ChunkName(normalized, n);
        const auto cached = m_segments.find(chunkName);
        const Segment* segment = nullptr;
        if (cached != m_segments.end()) {
            segment = cached->second.Get();
        } else {
            // The probe tests for existence first, because OpenSegment would create an empty
            // segment for a key that nobody has set.
            kora::win32::HANDLE probe =
                kora::win32::OpenFileMappingA(kora::win32::FILE_MAP_READ, FALSE, SegmentName(chunkName).c_str());
            if (probe == nullptr) {
                // A missing first chunk means the key does not exist and is an error; a missing
                // later chunk just ends the value.
                if (n == 0) {
                    throw CApplicationException(ErrorNames::GENERAL_CONFIG_NO_GET, "IPC: " + key, kSourceName,
                                                kNoGetLine);
                }
                break;
            }
            try {
                segment = &OpenSegment(chunkName);
            } catch (...) {
                kora::win32::CloseHandle(probe);
                throw;
            }
            // The probe is held until OpenSegment has its own handle, so the mapping cannot vanish
            // between the two steps.
            kora::win32::CloseHandle(probe);
        }
        const std::string chunk = ChunkText(segment->View());
        result += chunk;
        // A chunk below full length is the last one, which covers the empty closing chunk too.
        if (chunk.size() < kChunk)
            break;
    }
    return result;
}

// Looks only for the first chunk, which Set writes even for an empty value. The probe is closed
// again and nothing is cached, so asking does not keep a segment alive.
bool CIPCMap::Contains(const std::string& key) {
    const std::string normalized = NormalizeRepositoryKey(key);
    if (m_segments.count(normalized) != 0)
        return true;
    kora::win32::HANDLE probe =
        kora::win32::OpenFileMappingA(kora::win32::FILE_MAP_READ, FALSE, SegmentName(normalized).c_str());
    if (probe == nullptr)
        return false;
    kora::win32::CloseHandle(probe);
    return true;
}
