#pragma once

// Helpers of the records tests: the outcome of a call as one comparable
// text ("ok", or the exception's class and message).

#include <string>

#include "base/fields/field_exceptions.h"
#include "base/strings/destringify.h"

namespace vuri {
namespace testing {

template <class F>
std::wstring Outcome(F&& f) {
  try {
    f();
    return L"ok";
  } catch (const FieldTypeMismatchException& e) {
    return L"FieldTypeMismatch: " + e.ErrorMessage();
  } catch (const InvalidFieldTypeException& e) {
    return L"InvalidFieldType: " + e.ErrorMessage();
  } catch (const InvalidCastFieldException& e) {
    return L"InvalidCastField: " + e.ErrorMessage();
  } catch (const FieldNotWritableException& e) {
    return L"FieldNotWritable: " + e.ErrorMessage();
  } catch (const FieldNotNullableException& e) {
    return L"FieldNotNullable: " + e.ErrorMessage();
  } catch (const FieldReadNullException& e) {
    return L"FieldReadNull: " + e.ErrorMessage();
  } catch (const FieldUndefinedException& e) {
    return L"FieldUndefined: " + e.ErrorMessage();
  } catch (const InterfaceNotInitializedException& e) {
    return L"InterfaceNotInitialized: " + e.ErrorMessage();
  } catch (const InterfaceNoncopiableException& e) {
    return L"InterfaceNoncopiable: " + e.ErrorMessage();
  } catch (const FieldFormatInvalidTypeException& e) {
    return L"FieldFormatInvalidType: " + e.ErrorMessage();
  } catch (const FieldFormatMismatchException& e) {
    return L"FieldFormatMismatch: " + e.ErrorMessage();
  } catch (const ValueIsOutOfRangeException& e) {
    return L"ValueIsOutOfRange: " + e.ErrorMessage();
  } catch (const RecordMustOwnFormatException& e) {
    return L"RecordMustOwnFormat: " + e.ErrorMessage();
  } catch (const FieldNameNotFoundException& e) {
    return L"FieldNameNotFound: " + e.ErrorMessage();
  } catch (const FieldDataInvalidException& e) {
    return L"FieldDataInvalid: " + e.ErrorMessage();
  } catch (const DeStringifyError& e) {
    return L"DeStringifyError: " + e.ErrorMessage();
  } catch (const Exception& e) {
    return L"Exception: " + e.ErrorMessage();
  }
}

}  // namespace testing
}  // namespace vuri
