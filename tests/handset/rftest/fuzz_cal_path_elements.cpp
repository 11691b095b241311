// Fuzz target of the calibration-path elements (version 0): any element
// stream fills the record without writing past it or past any of its
// bounds (62 bands, 1,000 paths a band, 8 associated paths, 4 NDR bytes, 4
// IDC types, 1,000 IDC records, 5 values a record), and whatever it filled,
// written back as elements and read into a fresh record, reads in full and
// writes the same elements again: no field lands where another one is read
// from, and nothing of the first record survives only by accident.
//
// Input: the element stream.
#include <cstddef>
#include <cstdint>

#include "FTM_CalPathInfo.h"
#include "cal_path_fuzz_support.h"

namespace {

using cal_path_fuzz::Require;

cal_path_fuzz::ScratchRecord& First() {
    static auto* record = new cal_path_fuzz::ScratchRecord;
    return *record;
}

cal_path_fuzz::ScratchRecord& Second() {
    static auto* record = new cal_path_fuzz::ScratchRecord;
    return *record;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    cal_path_fuzz::ScratchRecord& first = First();
    cal_path_fuzz::ScratchRecord& second = Second();
    XRal_ParseCalPathElements(data, size, *first, nullptr);
    cal_path_fuzz::RequireBounds(*first);
    const cal_path_fuzz::Bytes written = cal_path_fuzz::Elements(*first);
    Require(XRal_ParseCalPathElements(written.data(), written.size(), *second, nullptr));
    cal_path_fuzz::RequireBounds(*second);
    Require(cal_path_fuzz::Elements(*second) == written);
    first.Clear();
    second.Clear();
    return 0;
}
