// Registers the MSXML 6 classes with the COM class registry when
// libkora_platform loads, and installs the process-wide refusal of external
// entities and XSLT loads then, so that it holds from the start for every
// libxml2 user of the process.
//
// The DOM document's class is also entered in the registry as an installed
// MSXML 6 would leave it (HKEY_CLASSES_ROOT\CLSID\{...}\InProcServer32, default
// value "...\msxml6.dll"), so that code which checks for MSXML 6 there finds
// it; a test may change or remove the value to play a machine without it.

#include "dom_internal.h"
#include "kora/com_runtime.h"
#include "kora/msxml_sax.h"
#include "kora/msxml_xslt.h"
#include "kora/win32_registry.h"

namespace kora::msxml::detail {

IXSLTemplate* NewXslTemplate();
IMXWriter* NewMxWriter();
ISAXXMLReader* NewSaxReader();

namespace {

using kora::com::HRESULT;
using kora::com::REFIID;

// Hands the new object (no reference yet) to QueryInterface; the object goes
// when that fails.
template <class T>
HRESULT Offer(T* object, REFIID iid, void** out) {
    object->AddRef();
    const HRESULT hr = object->QueryInterface(iid, out);
    object->Release();
    return hr;
}

template <class Make>
kora::com::ComClassFactory Factory(Make make) {
    return [make](REFIID iid, void** out) -> HRESULT {
        try {
            return Offer(make(), iid, out);
        } catch (const std::bad_alloc&) {
            return kora::com::E_OUTOFMEMORY;
        } catch (const kora::com::_com_error& e) {
            return e.Error();
        }
    };
}

constexpr char kMsxml6Server[] = "C:\\Windows\\System32\\msxml6.dll";

struct Registrar {
    Registrar() {
        using namespace MSXML2;
        EnsureXmlLibrary();
        kora::win32::SetRegistryString(kora::win32::HKEY_CLASSES_ROOT,
                                       "CLSID\\" + kora::com::GuidToString(DOMDocument60::kCLSID) + "\\InProcServer32",
                                       "", kMsxml6Server);
        kora::com::RegisterComClass(DOMDocument60::kCLSID, DOMDocument60::kProgID,
                                    Factory([] { return NodeAccess::NewDocument(false); }),
                                    kora::com::CLSCTX_ALL);
        kora::com::RegisterComClass(FreeThreadedDOMDocument60::kCLSID, FreeThreadedDOMDocument60::kProgID,
                                    Factory([] { return NodeAccess::NewDocument(true); }),
                                    kora::com::CLSCTX_ALL);
        kora::com::RegisterComClass(XSLTemplate60::kCLSID, XSLTemplate60::kProgID, Factory(NewXslTemplate),
                                    kora::com::CLSCTX_ALL);
        kora::com::RegisterComClass(MXXMLWriter60::kCLSID, MXXMLWriter60::kProgID, Factory(NewMxWriter),
                                    kora::com::CLSCTX_ALL);
        kora::com::RegisterComClass(SAXXMLReader60::kCLSID, SAXXMLReader60::kProgID, Factory(NewSaxReader),
                                    kora::com::CLSCTX_ALL);
    }
};

const Registrar g_registrar;

}  // namespace
}  // namespace kora::msxml::detail
