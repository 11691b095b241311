#pragma once
// Internal to the host library: the managers that a session carries besides its
// registry of named objects. Plug-ins reach them through the static accessors
// of their classes, which take the session as the untyped pointer they hold; a
// null session gets one process-wide detached instance.

#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "ErrorCodeLogger.h"
#include "KORA_Algorithm.h"
#include "KORA_Device.h"
#include "KORA_RepositoryManager.h"
#include "KORA_TestManager.h"

struct KORA_SessionServices {
    KORA_SessionServices();
    ~KORA_SessionServices();  // releases the resources
    KORA_SessionServices(const KORA_SessionServices&) = delete;
    KORA_SessionServices& operator=(const KORA_SessionServices&) = delete;

    KORA_RepositoryManager repository;
    KORA_TestManager testManager;
    ErrorCodeLogger errorCodes;

    // Guards the registrations and the resources (a resource factory or a
    // plug-in may run on a thread of its own).
    std::mutex mutex;
    std::vector<KORA_AlgorithmFactoryManager::Registration> registrations;
    std::vector<std::pair<std::string, std::unique_ptr<KORA_Resource>>> resources;

    // Deletes the resources, newest first (a resource may use one created
    // before it); the services stay usable while it runs.
    void ReleaseResources();

    // The services of a session handle; the detached instance for null.
    static KORA_SessionServices& Of(void* session);
    // The detached instance (never destroyed: libraries may still use it from
    // their own static destructors).
    static KORA_SessionServices& Detached();
};
