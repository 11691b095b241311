// The IPC map over the platform's named file mappings: segment names, chunks of
// 1023 characters, the missing-key exception and what happens when a segment
// cannot be had.

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "ApplicationException.h"
#include "HeterogenousMap.h"
#include "IPCMap.h"
#include "kora/win32.h"

namespace {

// Every segment name is this prefix, the process tag, the normalised key and, from the second
// chunk on, an index suffix. "Local\" places the name in the namespace of the session.
const std::string kPrefix = "Local\\D18BEC53-0376-4c6e-89A3-BB43B743B108-";

// The chunk texts of a key's segments as they stand in shared memory, read
// through the platform directly (nothing of the map under test).
std::vector<std::string> RawChunks(const std::string& normalizedKey) {
    // Starts with the name without suffix, continues with _#IPC_ARR[1]#_ and so on, and stops at
    // the first name that cannot be opened. A key without segments therefore gives an empty
    // vector, while an empty value gives one empty chunk.
    std::vector<std::string> chunks;
    for (int n = 0;; ++n) {
        std::string name = kPrefix + GetIPCProcessTag() + normalizedKey;
        if (n > 0)
            name += "_#IPC_ARR[" + std::to_string(n) + "]#_";
        HANDLE mapping = OpenFileMappingA(FILE_MAP_READ, FALSE, name.c_str());
        if (mapping == nullptr)
            return chunks;
        // A length of 0 maps the segment to its end.
        const char* view = static_cast<const char*>(MapViewOfFile(mapping, FILE_MAP_READ, 0, 0, 0));
        // The text is copied before the view is unmapped. The bound keeps the search for the
        // terminating zero finite.
        chunks.emplace_back(view, ::strnlen(view, 100000));
        UnmapViewOfFile(view);
        CloseHandle(mapping);
    }
}

TEST(FrameworkIPCMap, TheProcessTagIsProcessAndFirstThreadId) {
    // Process 41 with thread 42 would give "41_42-". The tag keeps equal keys of different
    // processes apart.
    EXPECT_EQ(GetIPCProcessTag(),
              std::to_string(GetCurrentProcessId()) + "_" + std::to_string(GetCurrentThreadId()) + "-");
    // The key is taken as given, suffix included; normalising it and adding the suffix are the
    // caller's part.
    EXPECT_EQ(CIPCMap::SegmentName("KEY_#IPC_ARR[2]#_"), kPrefix + GetIPCProcessTag() + "KEY_#IPC_ARR[2]#_");
}

TEST(FrameworkIPCMap, ValuesAreCutIntoChunksOfAtMost1023Characters) {
    // A chunk of 1023 characters means that another one follows, so a value filling its last chunk
    // needs an empty one to end it: 2046 = 1023 + 1023 + 0. In contrast, 2500 = 1023 + 1023 + 454
    // ends with its short chunk.
    const struct {
        const char* key;
        std::size_t length;
        std::vector<std::size_t> chunks;
    } cases[] = {
        {"empty", 0, {0}},
        {"short", 10, {10}},
        {"exact", 1023, {1023, 0}},
        {"long", 2500, {1023, 1023, 454}},
        {"double", 2046, {1023, 1023, 0}},
    };
    CIPCMap map;
    for (const auto& c : cases) {
        std::string value;
        // The alphabet repeats every 26 characters and 1023 is no multiple of it, so the second
        // chunk starts with j and swapped or repeated chunks would change the text.
        for (std::size_t i = 0; i < c.length; ++i)
            value.push_back(static_cast<char>('a' + i % 26));
        map.Set(c.key, value);
        EXPECT_EQ(map.Get(c.key), value) << c.key;
        EXPECT_TRUE(map.Contains(c.key)) << c.key;
        std::vector<std::size_t> lengths;
        for (const std::string& chunk : RawChunks(NormalizeRepositoryKey(c.key)))
            lengths.push_back(chunk.size());
        EXPECT_EQ(lengths, c.chunks) << c.key;
    }
}

TEST(FrameworkIPCMap, AShorterValueEndsAtItsOwnLastChunk) {
    CIPCMap writer;
    // Takes three chunks of 1023, 1023 and 954 characters; the 100 characters of the next store
    // rewrite only the first.
    writer.Set("k", std::string(3000, 'x'));
    writer.Set("k", std::string(100, 'y'));
    EXPECT_EQ(writer.Get("k"), std::string(100, 'y'));
    // A map that has seen nothing of the key reads the same.
    CIPCMap reader;
    // This map can go only by shared memory, where the short first chunk marks the end of the
    // value.
    EXPECT_EQ(reader.Get("K"), std::string(100, 'y'));
    // The old chunks 1 and 2 stay in place, unread.
    EXPECT_EQ(RawChunks("K").size(), 3u);
}

TEST(FrameworkIPCMap, KeysDifferingInCaseOrBlanksShareTheirSegments) {
    CIPCMap first;
    CIPCMap second;
    first.Set("Multi DUT\tIndex", "2");
    // Both spellings normalise to MULTIDUTINDEX. The two maps share no object, so the value can
    // only have come through the segments.
    EXPECT_EQ(second.Get("multidutindex\r\n"), "2");
    second.Set(" MULTIDUTINDEX", "3");
    EXPECT_EQ(first.Get("MultiDutIndex"), "3");
}

TEST(FrameworkIPCMap, AKeyNeverWrittenThrowsNoGetAndLeavesNothingOpen) {
    CIPCMap map;
    // Counted before the failing calls and compared after them, because a lookup that opened or
    // created a mapping and then threw would leak it.
    const std::size_t mappings = NamedFileMappingCount();
    const std::size_t handles = OpenHandleCount();
    EXPECT_FALSE(map.Contains("never written"));
    try {
        map.Get("never written");
        FAIL() << "no exception";
    } catch (const CApplicationException& e) {
        EXPECT_EQ(e.GetErrorName(), "GENERAL_CONFIG_NO_GET");
        // The text keeps the key as the caller wrote it, not the normalised form used in the
        // segment name.
        EXPECT_EQ(e.GetText(), "IPC: never written");
        std::int32_t line = 0;
        EXPECT_EQ(e.GetFile(line), "globalrepository\\IPCMap");
        EXPECT_EQ(line, 120);
    }
    EXPECT_EQ(NamedFileMappingCount(), mappings);
    EXPECT_EQ(OpenHandleCount(), handles);
}

TEST(FrameworkIPCMap, SegmentsLiveWhileAMapHoldsThem) {
    const std::size_t before = NamedFileMappingCount();
    {
        CIPCMap writer;
        writer.Set("transient", std::string(1500, 'v'));
        // 1500 characters need 1023 + 477, hence two segments. The reader opens the same two
        // instead of making its own.
        EXPECT_EQ(NamedFileMappingCount(), before + 2);
        CIPCMap reader;
        EXPECT_EQ(reader.Get("transient").size(), 1500u);
    }
    // The platform drops a named mapping with its last handle, so a value is gone once the last
    // map that holds it is destroyed.
    EXPECT_EQ(NamedFileMappingCount(), before);
    CIPCMap later;
    EXPECT_FALSE(later.Contains("transient"));
}

TEST(FrameworkIPCMap, ASegmentThatCannotBeHadThrowsInsteadOfUsingNoView) {
    CIPCMap map;
    // Arms a failure for the next single file mapping; passing 0 further down disarms it, so that
    // later calls work normally.
    FailNextCreations(CreationKind::FileMapping, 1);
    try {
        map.Set("unmappable", "value");
        FAIL() << "no exception";
    } catch (const CApplicationException& e) {
        EXPECT_EQ(e.GetErrorName(), "GENERAL_EXCEPTION");
        // The message carries the full segment name with the normalised key, which identifies the
        // mapping that failed.
        EXPECT_NE(e.GetText().find(kPrefix + GetIPCProcessTag() + "UNMAPPABLE"), std::string::npos) << e.GetText();
    }
    FailNextCreations(CreationKind::FileMapping, 0);
    // The failed store left no segment behind that would make the key look present.
    EXPECT_FALSE(map.Contains("unmappable"));

    // A segment another map created, which this map cannot open and map.
    CIPCMap owner;
    owner.Set("shared", "text");
    CIPCMap reader;
    // The armed failure also strikes when an existing segment is opened. The reader has to throw
    // then, although the value is there.
    FailNextCreations(CreationKind::FileMapping, 1);
    EXPECT_THROW(reader.Get("shared"), CApplicationException);
    FailNextCreations(CreationKind::FileMapping, 0);
    // The failure is not remembered: the same map reads the value on its next attempt.
    EXPECT_EQ(reader.Get("shared"), "text");
}

}  // namespace
