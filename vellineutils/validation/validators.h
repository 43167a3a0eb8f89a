// Internal: every check of validation.h giving its messages to the caller's
// lines instead of the log, for the explaining IsValidValue. Results and
// codes are those of the logging checks; each is the same code compiled for
// the other destination.
#ifndef VELLINEUTILS_VALIDATION_VALIDATORS_H_
#define VELLINEUTILS_VALIDATION_VALIDATORS_H_

#include <string>

#include "vellineutils/validation/validation_message.h"

bool ValidateInteger(const std::string& strValue, int& nErrorCode, CExplanationLines lines);
bool ValidateInteger(const std::wstring& strValue, int& nErrorCode, CExplanationLines lines);
bool ValidateEnumerated(const std::string& strValue, CExplanationLines lines);
bool ValidateEnumerated(const std::wstring& strValue, CExplanationLines lines);
bool ValidatePrice(const std::string& strValue, int& nErrorCode, CExplanationLines lines);
bool ValidatePrice(const std::wstring& strValue, int& nErrorCode, CExplanationLines lines);
bool ValidateDate(const std::string& strValue, CExplanationLines lines);
bool ValidateDate(const std::wstring& strValue, CExplanationLines lines);
bool ValidateTime(const std::string& strValue, CExplanationLines lines);
bool ValidateTime(const std::wstring& strValue, CExplanationLines lines);
bool ValidateTimeWithSeconds(const std::string& strValue, CExplanationLines lines);
bool ValidateTimeWithSeconds(const std::wstring& strValue, CExplanationLines lines);

#endif  // VELLINEUTILS_VALIDATION_VALIDATORS_H_
