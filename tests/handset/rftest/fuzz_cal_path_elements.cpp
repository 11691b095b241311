// Fuzz target of the calibration-path elements (version 0): any element
// stream fills the record exactly as a plain reading of the element rules
// says (cal_path_fuzz_support.h: the bands, paths, NDR states and IDC types
// it gives, each field from its place, stopping at the first refusal) and
// reports whether it read every element; nothing is written past the record
// or past any of its bounds (62 bands, 1,000 paths a band, 8 associated
// paths, 4 NDR bytes, 4 IDC types, 1,000 IDC records, 5 values a record).
// Whatever it filled, written back as elements and read into a fresh
// record, reads in full and writes the same elements again.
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
    const bool parsed = XRal_ParseCalPathElements(data, size, *first, nullptr);
    const cal_path_fuzz::Model model = cal_path_fuzz::ReadElements(data, size);
    Require(parsed == model.complete);
    cal_path_fuzz::RequireBounds(*first);
    cal_path_fuzz::RequireHolds(*first, model);
    const cal_path_fuzz::Bytes written = cal_path_fuzz::Elements(*first);
    Require(XRal_ParseCalPathElements(written.data(), written.size(), *second, nullptr));
    cal_path_fuzz::RequireBounds(*second);
    Require(cal_path_fuzz::Elements(*second) == written);
    first.Clear();
    second.Clear();
    return 0;
}
