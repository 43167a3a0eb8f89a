/*
 * Turns a narrow message format into its wide twin, in place.
 */
#include "vellineutils/validation/validation_message.h"

#include <boost/algorithm/string/replace.hpp>

void ToWideFormat(std::string& strFormat) { boost::algorithm::replace_all(strFormat, "%s", "%S"); }
