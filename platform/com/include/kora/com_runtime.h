#pragma once
// The COM run-time calls: initialisation, the class registry and object
// creation by CLSID or ProgID.
//
// Kept from the real platform:
//  * CoInitialize / CoInitializeEx / CoUninitialize exist and return S_OK;
//    they only count, per thread, how often the thread entered and left
//    (ComInitCountOnThisThread), so a test can check that a call came from an
//    initialised thread. Creation does not require initialisation.
//  * There is one apartment, the multithreaded one: COINIT_APARTMENTTHREADED
//    is accepted and counted like COINIT_MULTITHREADED (no RPC_E_CHANGED_MODE),
//    every object is called directly on the caller's thread, and an object
//    that fires events calls its sinks on the thread that fires (see
//    kora/com_connection_point.h). Objects that live in the tool's own process
//    on the real platform (CLSCTX_LOCAL_SERVER) are in-process objects here,
//    registered for that context.
//  * CoCreateInstance(clsid, outer, context, iid, &object): REGDB_E_CLASSNOTREG
//    for a class that is not registered (or not for any context asked for),
//    CLASS_E_NOAGGREGATION when `outer` is given, E_NOINTERFACE when the class
//    lacks the interface, E_POINTER for a null out-pointer.
//  * CLSIDFromProgID: CO_E_CLASSSTRING for an unknown ProgID;
//    CLSIDFromString reads "{...}" text.
//  * The MSXML 6 classes are registered when libkora_platform loads:
//    "Msxml2.DOMDocument.6.0", "Msxml2.FreeThreadedDOMDocument.6.0",
//    "Msxml2.XSLTemplate.6.0", "Msxml2.SAXXMLReader.6.0",
//    "Msxml2.MXXMLWriter.6.0" (and the version-independent "...60" CLSIDs).
//    Other MSXML versions (such as "Msxml2.DOMDocument.4.0") are not.
//  * Server libraries: KORA_COM_SERVERS names shared libraries (paths,
//    separated by ':') that play the part of registered COM servers. On the
//    first request (CoCreateInstance, CLSIDFromProgID) for a class or ProgID
//    that is not registered, the registry loads each of them once (dlopen; a
//    library registers its classes with RegisterComClass from a load-time
//    initialiser) and looks again. A library that does not load is reported
//    once through the debug output (OutputDebugStringA, "KORA_COM_SERVERS:
//    cannot load <path>: <reason>") and leaves the request at
//    REGDB_E_CLASSNOTREG (CO_E_CLASSSTRING for a ProgID). Two first requests
//    at once load the libraries once; they are never unloaded. Whatever the
//    variable names is loaded as it stands, as a server registration would be.
// Left out: single-threaded apartments, marshalling, out-of-process servers,
// the Windows registry, IClassFactory (a registered class is a creation
// function).
//
// Test seam: RegisterComClass stacks registrations, so a test can register a
// failing factory over a real class (or a fake class of its own) and revoke it
// by its cookie afterwards; the class registered last wins.

#include <cstdint>
#include <functional>
#include <string_view>

#include "kora/com_types.h"
#include "kora_export.h"

namespace kora::com {

constexpr uint32_t COINIT_MULTITHREADED = 0x0;
constexpr uint32_t COINIT_APARTMENTTHREADED = 0x2;
constexpr uint32_t COINIT_DISABLE_OLE1DDE = 0x4;

constexpr uint32_t CLSCTX_INPROC_SERVER = 0x1;
constexpr uint32_t CLSCTX_INPROC_HANDLER = 0x2;
constexpr uint32_t CLSCTX_LOCAL_SERVER = 0x4;
constexpr uint32_t CLSCTX_REMOTE_SERVER = 0x10;
constexpr uint32_t CLSCTX_INPROC = CLSCTX_INPROC_SERVER | CLSCTX_INPROC_HANDLER;
constexpr uint32_t CLSCTX_SERVER = CLSCTX_INPROC_SERVER | CLSCTX_LOCAL_SERVER | CLSCTX_REMOTE_SERVER;
constexpr uint32_t CLSCTX_ALL =
    CLSCTX_INPROC_SERVER | CLSCTX_INPROC_HANDLER | CLSCTX_LOCAL_SERVER | CLSCTX_REMOTE_SERVER;

KORA_EXPORT HRESULT CoInitialize(void* reserved);
KORA_EXPORT HRESULT CoInitializeEx(void* reserved, uint32_t coInit);
KORA_EXPORT void CoUninitialize();
// Entries minus exits of the calling thread (never below 0).
KORA_EXPORT int ComInitCountOnThisThread();

// Creates an object of a registered class and asks it for `iid`; on success
// *object holds one reference.
KORA_EXPORT HRESULT CoCreateInstance(REFCLSID clsid, IUnknown* outer, uint32_t context, REFIID iid,
                                     void** object);

// Puts an object in its running state: every object here runs once created,
// so this answers S_OK (E_INVALIDARG for a null object).
KORA_EXPORT HRESULT OleRun(IUnknown* object);

KORA_EXPORT HRESULT CLSIDFromProgID(const char* progId, CLSID* clsid);
KORA_EXPORT HRESULT CLSIDFromProgID(const char16_t* progId, CLSID* clsid);
KORA_EXPORT HRESULT CLSIDFromString(const char* text, CLSID* clsid);
KORA_EXPORT HRESULT CLSIDFromString(const char16_t* text, CLSID* clsid);

// A class's creation function: makes a new object and asks it for `iid`.
using ComClassFactory = std::function<HRESULT(REFIID iid, void** object)>;

// Registers a class under its CLSID and (optionally, may be empty) its
// ProgID, for the creation contexts in `contexts`. Returns a cookie for
// RevokeComClass (never 0).
KORA_EXPORT uint32_t RegisterComClass(REFCLSID clsid, std::string_view progId, ComClassFactory factory,
                                      uint32_t contexts = CLSCTX_INPROC_SERVER);
// Removes one registration; the one below it (if any) answers again.
KORA_EXPORT HRESULT RevokeComClass(uint32_t cookie);

// Test seam: forgets that the server libraries were loaded, so the next
// request for an unregistered class reads KORA_COM_SERVERS again and loads
// what it names (a library already loaded stays loaded; its initialisers do
// not run again) and a failing library is reported again.
KORA_EXPORT void ReloadComServersForTesting();

}  // namespace kora::com
