#pragma once
// Everything the host offers to the libraries and plug-ins.
#include "ErrorCodeLogger.h"
#include "KORA_Algorithm.h"
#include "KORA_AttributeEngine.h"
#include "KORA_Device.h"
#include "KORA_Exception.h"
#include "KORA_LogServices.h"
#include "KORA_RepositoryManager.h"
#include "KORA_Session.h"
#include "KORA_StringHelper.h"
#include "KORA_TestManager.h"
#include "KORA_TimeHelper.h"
#include "KORA_XML_Logger.h"
