// The XML writer on a document of 100,000 elements: building the tree through
// the DOM, saving it with the indented writer, and both together.

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "kora/msxml_dom.h"

using namespace kora::com;
using namespace MSXML2;

namespace {

constexpr int kElements = 100000;

// An unset or empty KORA_ROOT falls back to /tmp. The process id in the name keeps concurrent runs
// from writing to the same file.
std::string OutputPath() {
    const char* root = std::getenv("KORA_ROOT");
    const std::string folder = root && *root ? root : "/tmp";
    return folder + "/bench_msxml_writer_" + std::to_string(::getpid()) + ".xml";
}

// A data-log-like tree: data sets of ten results, each with a name, a value
// and a unit as text children (kElements elements in all).
IXMLDOMDocument2Ptr BuildDocument(const char* declaration) {
    IXMLDOMDocument2Ptr doc;
    doc.CreateInstance("Msxml2.DOMDocument.6.0");
    // The declaration has to be the first node of the document, so it is appended before the root.
    // A null pointer leaves it out.
    if (declaration)
        doc->appendChild(doc->createProcessingInstruction("xml", declaration));
    IXMLDOMElementPtr root = doc->createElement("source");
    doc->appendChild(root);
    // Starts at 1 because the root counts as an element; text nodes and the declaration do not
    // count.
    int made = 1;
    IXMLDOMElementPtr set;
    while (made < kElements) {
        // A full set takes 41 elements: itself plus ten results of four. Sets therefore start at
        // made = 1, 42, 83 and so on, and the first pass creates one before any result needs it.
        // With 100,000 elements this gives 1 + 2439 * 41, exactly 2439 full sets.
        if (made % 41 == 1) {
            set = doc->createElement("DataSet");
            set->setAttribute("id", _variant_t(int32_t{made}));
            root->appendChild(set);
            ++made;
            continue;
        }
        IXMLDOMElementPtr result = doc->createElement("Result");
        set->appendChild(result);
        ++made;
        for (const char* tag : {"N", "V", "U"}) {
            // Keeps the total exact for sizes that end in the middle of a result.
            if (made >= kElements)
                break;
            IXMLDOMElementPtr item = doc->createElement(tag);
            item->appendChild(doc->createTextNode(tag[0] == 'V' ? "23.1" : "Power dBm"));
            result->appendChild(item);
            ++made;
        }
    }
    return doc;
}

void BM_BuildDocument(benchmark::State& state) {
    for (auto _ : state) {
        // The document is released at the end of each iteration, so tearing down the tree is timed
        // too.
        IXMLDOMDocument2Ptr doc = BuildDocument(nullptr);
        benchmark::DoNotOptimize(doc.GetInterfacePtr());
    }
    state.SetItemsProcessed(state.iterations() * kElements);
}
BENCHMARK(BM_BuildDocument)->Unit(benchmark::kMillisecond);

void BM_SaveDocument(benchmark::State& state, const char* declaration) {
    // Built once outside the loop, so only the saving is timed; each pass writes to the same path.
    IXMLDOMDocument2Ptr doc = BuildDocument(declaration);
    const std::string path = OutputPath();
    for (auto _ : state)
        doc->save(_variant_t(path));
    ::unlink(path.c_str());
    state.SetItemsProcessed(state.iterations() * kElements);
}
BENCHMARK_CAPTURE(BM_SaveDocument, utf8, nullptr)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_SaveDocument, windows1252, "version='1.0' encoding='Windows-1252'")
    ->Unit(benchmark::kMillisecond);

void BM_BuildAndSave(benchmark::State& state) {
    const std::string path = OutputPath();
    // The temporary document dies at the end of this statement, so its release is measured with
    // the build and the save.
    for (auto _ : state)
        BuildDocument("version='1.0' encoding='Windows-1252'")->save(_variant_t(path));
    ::unlink(path.c_str());
    state.SetItemsProcessed(state.iterations() * kElements);
}
BENCHMARK(BM_BuildAndSave)->Unit(benchmark::kMillisecond);

void BM_XmlText(benchmark::State& state) {
    IXMLDOMDocument2Ptr doc = BuildDocument(nullptr);
    for (auto _ : state) {
        // The text is produced anew and freed in each iteration.
        _bstr_t text = doc->xml();
        benchmark::DoNotOptimize(text.length());
    }
    state.SetItemsProcessed(state.iterations() * kElements);
}
BENCHMARK(BM_XmlText)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
