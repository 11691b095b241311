#pragma once
// The interface of a user transport library: a shared library of the station
// that carries instrument traffic in place of the GPIB or VISA drivers, named
// in a device configuration string by "USRDLL=<path>" and loaded by
// CEquipCommTL_UsrDll. It exports these C functions under exactly these names.
// A session is an int, 0 for none.
//
// Required: the last seven, and at least one of the four create-session calls.
// The equipment layer creates sessions through the GPIB or the VISA call (the
// two link types a device configuration string can give).
//
// instrument_read fills the buffer with the answer as a text ended by a NUL
// within `size` bytes; answers are texts, so a binary read through a user
// library counts the bytes before the first NUL.

extern "C" {

typedef int (*instrument_gpib_create_session_t)(const char* name, int pad, int sad, int board);
typedef int (*instrument_visa_create_session_t)(const char* name, const char* resource);
typedef int (*instrument_tcpip_create_session_t)(const char* name, const char* host, int port);
typedef int (*instrument_rs232_create_session_t)(const char* name, int port);
// Ends the session; the result is not used.
typedef int (*instrument_release_handle_t)(int* session);
// The number of bytes written.
typedef int (*instrument_write_t)(int session, const char* data, int length);
// Fills the buffer with the answer (NUL-terminated); the result is not used.
typedef int (*instrument_read_t)(int session, char* buffer, int size);
// 0 while the device is fine.
typedef int (*instrument_get_status_t)(int session);
// The result is not used.
typedef int (*instrument_clear_device_t)(int session);
// The time-out now in force, in milliseconds.
typedef int (*instrument_set_iface_timeout_t)(int session, int milliseconds);
typedef int (*instrument_get_iface_timeout_t)(int session);

}  // extern "C"
