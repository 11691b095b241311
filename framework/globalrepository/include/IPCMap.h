#pragma once
// The IPC map: keyed texts shared by the libraries of one process through named
// shared-memory segments (named file mappings of the platform layer).
//
// A value is cut into chunks of at most 1023 characters, one segment each.
// Segment names: the prefix FrameworkConfigIDs::IPCMapNamePrefix, the process
// tag (GetIPCProcessTag) and the chunk name: the normalised key for chunk 0,
// the key followed by "_#IPC_ARR[<n>]#_" for chunk n >= 1. A value of length L
// occupies L / 1023 + 1 chunks; its last chunk is always shorter than 1023
// characters, which is how a reader knows where it ends. Every segment is
// 100000 bytes, of which the first 1024 hold the chunk and its zero byte.
//
// Each map keeps every segment it opened or created until it is destroyed, so a
// value lives while any library of the process holds its segments.
//
// Security: the segments were meant to carry an access descriptor (full access
// for authenticated users and administrators). There is nothing for it to act
// on here: the platform keeps named file mappings in a registry inside the
// process, which no other process can open, so no descriptor is built.
//
// Failures: Get of a key without a chunk-0 segment throws CApplicationException
// "GENERAL_CONFIG_NO_GET" with the text "IPC: " + the key as passed, file
// "globalrepository\IPCMap", line 120. A segment that cannot be created or
// mapped throws "GENERAL_EXCEPTION" naming the segment, instead of reading or
// writing through a missing view. No lock protects a segment: a reader may see
// a value while another library rewrites it.

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>

#include "RefPtr.h"

// The start of a segment: the chunk text and its terminating zero byte.
struct IPCBuffer {
    static constexpr std::uint32_t kSegmentSize = 100000;
    static constexpr std::size_t kChunkLength = 1023;
    char m_text[kChunkLength + 1];
};

// The library's handle on one named segment of T::kSegmentSize bytes whose
// start holds a T.
template <class T>
class CSharedStruct {
  public:
    CSharedStruct() = default;
    ~CSharedStruct() { Close(); }
    CSharedStruct(const CSharedStruct&) = delete;
    CSharedStruct& operator=(const CSharedStruct&) = delete;

    // Creates the named segment, or opens it when it exists, and maps a
    // read/write view of it; false (nothing left open) when either fails.
    bool Create(const std::string& name);
    // Unmaps the view and closes the mapping, where open.
    void Close();

    // The mapped start of the segment; null when not mapped.
    T* View() const { return m_view; }
    const std::string& Name() const { return m_name; }

  private:
    void* m_mapping = nullptr;
    std::string m_name;
    T* m_view = nullptr;
};

extern template class CSharedStruct<IPCBuffer>;

class CIPCMap {
  public:
    CIPCMap() = default;
    CIPCMap(const CIPCMap&) = delete;
    CIPCMap& operator=(const CIPCMap&) = delete;

    // The value of the key (Failures above).
    virtual std::string Get(const std::string& key);
    // Writes the value of the key, chunk by chunk. Chunks of a longer earlier
    // value beyond the new last chunk stay, unread.
    virtual void Set(const std::string& key, const std::string& value);
    // Releases every cached segment.
    virtual ~CIPCMap();

    // True when chunk 0 of the key is cached here or its segment exists; opens
    // nothing that it keeps.
    bool Contains(const std::string& key);

    // The chunk name of chunk n of a normalised key.
    static std::string ChunkName(const std::string& normalizedKey, std::size_t n);
    // The full segment name of a chunk name.
    static std::string SegmentName(const std::string& chunkName);

  private:
    using Segment = CSharedStruct<IPCBuffer>;
    // Creates (or opens) and caches the segment of a chunk name.
    Segment& OpenSegment(const std::string& chunkName);

    std::map<std::string, RefPtr<Segment>> m_segments;
};

// The process tag of this library: the decimal process id, "_", the decimal id
// of the thread that first asked for it, and "-"; built at the first call and
// kept for the library's lifetime. Two libraries share values only when their
// first IPC use happened on the same thread.
const std::string& GetIPCProcessTag();
