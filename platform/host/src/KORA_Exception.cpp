/*
 * Carries an error text and a code; a null C string becomes an empty text, and the pointer
 * get_ExceptionText returns is valid only while the object lives.
 */
#include "KORA_Exception.h"

KORA_Exception::KORA_Exception(const std::string& text, int code) : m_Text(text), m_Code(code) {}
KORA_Exception::KORA_Exception(const char* text, int code) : m_Text(text ? text : ""), m_Code(code) {}
KORA_Exception::KORA_Exception(const KORA_Exception&) = default;
KORA_Exception& KORA_Exception::operator=(const KORA_Exception&) = default;
KORA_Exception::~KORA_Exception() = default;

const char* KORA_Exception::get_ExceptionText() const { return m_Text.c_str(); }
int KORA_Exception::get_ExceptionCode() const { return m_Code; }
