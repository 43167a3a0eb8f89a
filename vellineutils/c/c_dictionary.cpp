// The C interface: the field dictionary.
#include <cstdint>
#include <string>

#include "vellineutils/c/c_interface.h"
#include "vellineutils/dictionary/appendix_a.h"
#include "vellineutils/dictionary/field_names.h"

namespace {

// Gives C callers the field dictionary's lookups, by name or by FID, with numbers, texts or whole
// records as results. A vu_dictionary pointer is a CAppendixA pointer under another type, cast one
// way by vu_dictionary_instance and back here. Lookups with a single result pass a lambda to one
// of four helpers, which test the pointers, convert the name and deliver the answer; page geometry
// and whole records have several outputs and do this themselves. Handles and the texts inside
// records refer to the singleton's memory, so neither may be used after the instance is destroyed.
const CAppendixA* Dictionary(const vu_dictionary* pDictionary) {
  return reinterpret_cast<const CAppendixA*>(pDictionary);
}

// Nothing is copied but numbers and pointers: each text is lent as a pointer into the item's
// string with its length, so "BID" goes out with length 3. The record is good only while the item
// exists and is unchanged.
void ToField(const Appendix_AItem& item, vu_field& field) {
  field.name = item.strName.data();
  field.name_length = item.strName.size();
  field.dde_name = item.strDDEName.data();
  field.dde_name_length = item.strDDEName.size();
  field.fid = item.nFid;
  field.ripple_field = item.strRippleField.data();
  field.ripple_field_length = item.strRippleField.size();
  field.type = item.eFieldType;
  field.length = item.nFieldLength;
  field.page_row = item.nPageRow;
  field.page_width = item.nPageWidth;
}

// Runs `fn(dictionary, name)` for a lookup by name whose result goes to
// `pResult`.
template <typename Result, typename Fn>
vu_status ByName(const vu_dictionary* pDictionary, const char* pName, std::size_t nLength,
                 Result* pResult, vu_error* pError, Fn&& fn) {
  // Result follows from the caller's pointer, so FIDs, lengths and flags share this code.
  // `*pResult` is written only after the arguments pass and `fn` returns; on failure it keeps its
  // old value.
  return vu::Guard(pError, [&]() -> vu_status {
    std::string strName;
    // The pointers are tested first, so a call with a null pointer and a bad name reports the
    // pointer.
    if (!vu::Require(pDictionary && pResult, pError, "dictionary or result pointer is null") ||
        !vu::ToString(pName, nLength, strName, pError)) {
      return VU_ERROR_ARGUMENT;
    }
    *pResult = fn(*Dictionary(pDictionary), strName);
    return vu::Succeed(pError);
  });
}

// The FID is not a parameter: the caller's lambda captures it, and `fn` receives only the
// dictionary. No name means no string to convert.
template <typename Result, typename Fn>
vu_status ByFid(const vu_dictionary* pDictionary, Result* pResult, vu_error* pError, Fn&& fn) {
  return vu::Guard(pError, [&]() -> vu_status {
    if (!vu::Require(pDictionary && pResult, pError, "dictionary or result pointer is null")) {
      return VU_ERROR_ARGUMENT;
    }
    *pResult = fn(*Dictionary(pDictionary));
    return vu::Succeed(pError);
  });
}

// A lookup by name whose text result goes to the caller's buffer.
template <typename Fn>
vu_status TextByName(const vu_dictionary* pDictionary, const char* pName, std::size_t nLength,
                     char* pBuffer, std::size_t nSize, std::size_t* pLength, vu_error* pError,
                     Fn&& fn) {
  // Only the dictionary and the name are tested here. The buffer, its size and the length pointer
  // go to CopyText untested.
  return vu::Guard(pError, [&]() -> vu_status {
    std::string strName;
    if (!vu::Require(pDictionary, pError, "dictionary pointer is null") ||
        !vu::ToString(pName, nLength, strName, pError)) {
      return VU_ERROR_ARGUMENT;
    }
    // A text that `fn` returns by value lives until the end of this full expression, long enough
    // for CopyText to read it.
    return vu::CopyText(fn(*Dictionary(pDictionary), strName), pBuffer, nSize, pLength, pError);
  });
}

// The counterpart of TextByName for lambdas that capture a FID.
template <typename Fn>
vu_status TextByFid(const vu_dictionary* pDictionary, char* pBuffer, std::size_t nSize,
                    std::size_t* pLength, vu_error* pError, Fn&& fn) {
  return vu::Guard(pError, [&]() -> vu_status {
    if (!vu::Require(pDictionary, pError, "dictionary pointer is null")) return VU_ERROR_ARGUMENT;
    return vu::CopyText(fn(*Dictionary(pDictionary)), pBuffer, nSize, pLength, pError);
  });
}

// Stores the record, if there is one, and whether there is.
vu_status StoreItem(const Appendix_AItem* pItem, int* pFound, vu_field* pField, vu_error* pError) {
  if (!vu::Require(pFound && pField, pError, "result pointer is null")) return VU_ERROR_ARGUMENT;
  *pFound = vu::ToInt(pItem != nullptr);
  if (pItem) ToField(*pItem, *pField);
  return vu::Succeed(pError);
}

// Stores the record that `fn(dictionary, text)` finds for a text key.
template <typename Fn>
vu_status ItemByText(const vu_dictionary* pDictionary, const char* pText, std::size_t nLength,
                     int* pFound, vu_field* pField, vu_error* pError, Fn&& fn) {
  return vu::Guard(pError, [&]() -> vu_status {
    std::string strText;
    if (!vu::Require(pDictionary, pError, "dictionary pointer is null") ||
        !vu::ToString(pText, nLength, strText, pError)) {
      return VU_ERROR_ARGUMENT;
    }
    return StoreItem(fn(*Dictionary(pDictionary), strText), pFound, pField, pError);
  });
}

// Stores the page geometry of a field found by GetPageFieldData.
vu_status StorePageData(bool bFound, std::int32_t nWidth, std::int32_t nRow, int* pFound,
                        std::int32_t* pWidth, std::int32_t* pRow, vu_error* pError) {
  *pFound = vu::ToInt(bFound);
  // When nothing was found the caller's width and row keep their values. The pointers are not
  // tested here; both callers have done so before the lookup.
  if (bFound) {
    *pWidth = nWidth;
    *pRow = nRow;
  }
  // A field without page data is an answer and not an error, so this is VU_OK in both cases.
  return vu::Succeed(pError);
}

}  // namespace

extern "C" {

vu_status vu_dictionary_instance(const vu_dictionary** ppDictionary, vu_error* pError) {
  return vu::Guard(pError, [&]() -> vu_status {
    if (!vu::Require(ppDictionary, pError, "result pointer is null")) return VU_ERROR_ARGUMENT;
    return vu::InstanceWithReading<CAppendixA>(VU_FILE_DICTIONARY, ppDictionary, pError);
  });
}

// Pointers from vu_dictionary_instance and texts in vu_field records taken earlier dangle after
// this call, so callers must drop them first.
void vu_dictionary_destroy_instance(void) { norv::NorvSingleton<CAppendixA>::DestroyInstance(); }

vu_status vu_dictionary_lookup_fid(const vu_dictionary* pDictionary, const char* pName,
                                   size_t nLength, int bNameOnly, int32_t* pFid, vu_error* pError) {
  return ByName(pDictionary, pName, nLength, pFid, pError,
                [&](const CAppendixA& dictionary, const std::string& strName) {
                  return dictionary.LookupFid(strName, bNameOnly != 0);
                });
}

vu_status vu_dictionary_lookup_fid_str(const vu_dictionary* pDictionary, const char* pName,
                                       size_t nLength, int bNameOnly, char* pBuffer, size_t nSize,
                                       size_t* pLength, vu_error* pError) {
  // The FID is wanted as text here, so the result takes the buffer route instead of an int32_t
  // pointer.
  return TextByName(pDictionary, pName, nLength, pBuffer, nSize, pLength, pError,
                    [&](const CAppendixA& dictionary, const std::string& strName) {
                      // Capturing the flag by reference is enough, because TextByName calls the
                      // lambda before it returns.
                      return dictionary.LookupFidStr(strName, bNameOnly != 0);
                    });
}

// Here nLength is absent, since the input is a number; nSize and pLength both concern the
// resulting text.
vu_status vu_dictionary_lookup_name(const vu_dictionary* pDictionary, int32_t nFid, char* pBuffer,
                                    size_t nSize, size_t* pLength, vu_error* pError) {
  return TextByFid(pDictionary, pBuffer, nSize, pLength, pError,
                   [&](const CAppendixA& dictionary) { return dictionary.LookupName(nFid); });
}

// C has no overloading, so a C++ lookup that takes either a name or a FID becomes a pair of
// functions ending in _by_name and _by_fid.
vu_status vu_dictionary_lookup_type_by_name(const vu_dictionary* pDictionary, const char* pName,
                                            size_t nLength, int* pType, vu_error* pError) {
  return ByName(pDictionary, pName, nLength, pType, pError,
                [](const CAppendixA& dictionary, const std::string& strName) {
                  // The enumeration goes out as its plain number, because the C side receives an
                  // int.
                  return static_cast<int>(dictionary.LookupType(strName));
                });
}

vu_status vu_dictionary_lookup_type_by_fid(const vu_dictionary* pDictionary, int32_t nFid,
                                           int* pType, vu_error* pError) {
  // Same cast as in the lookup by name, so both forms give the same number for the same type.
  return ByFid(pDictionary, pType, pError, [&](const CAppendixA& dictionary) {
    return static_cast<int>(dictionary.LookupType(nFid));
  });
}

vu_status vu_dictionary_lookup_length_by_name(const vu_dictionary* pDictionary, const char* pName,
                                              size_t nLength, int32_t* pFieldLength,
                                              vu_error* pError) {
  return ByName(pDictionary, pName, nLength, pFieldLength, pError,
                [](const CAppendixA& dictionary, const std::string& strName) {
                  return dictionary.LookupLength(strName);
                });
}

vu_status vu_dictionary_lookup_length_by_fid(const vu_dictionary* pDictionary, int32_t nFid,
                                             int32_t* pFieldLength, vu_error* pError) {
  // The result pointer alone decides that Result is int32_t; the lambda only has to return
  // something that converts to it.
  return ByFid(pDictionary, pFieldLength, pError,
               [&](const CAppendixA& dictionary) { return dictionary.LookupLength(nFid); });
}

vu_status vu_dictionary_lookup_dde_name_by_name(const vu_dictionary* pDictionary, const char* pName,
                                                size_t nLength, char* pBuffer, size_t nSize,
                                                size_t* pLength, vu_error* pError) {
  return TextByName(pDictionary, pName, nLength, pBuffer, nSize, pLength, pError,
                    [](const CAppendixA& dictionary, const std::string& strName) {
                      return dictionary.LookupDDEName(strName);
                    });
}

vu_status vu_dictionary_lookup_dde_name_by_fid(const vu_dictionary* pDictionary, int32_t nFid,
                                               char* pBuffer, size_t nSize, size_t* pLength,
                                               vu_error* pError) {
  // The nFid in the lambda selects the overload of LookupDDEName that takes a number.
  return TextByFid(pDictionary, pBuffer, nSize, pLength, pError,
                   [&](const CAppendixA& dictionary) { return dictionary.LookupDDEName(nFid); });
}

vu_status vu_dictionary_lookup_ripple_field_name_by_name(const vu_dictionary* pDictionary,
                                                         const char* pName, size_t nLength,
                                                         char* pBuffer, size_t nSize,
                                                         size_t* pLength, vu_error* pError) {
  // The ripple field is given by name, so it needs a text buffer; the FID form further down needs
  // only an integer.
  return TextByName(pDictionary, pName, nLength, pBuffer, nSize, pLength, pError,
                    [](const CAppendixA& dictionary, const std::string& strName) {
                      return dictionary.LookupRippleFieldName(strName);
                    });
}

vu_status vu_dictionary_lookup_ripple_field_name_by_fid(const vu_dictionary* pDictionary,
                                                        int32_t nFid, char* pBuffer, size_t nSize,
                                                        size_t* pLength, vu_error* pError) {
  // A dictionary answer without text is not treated specially: it goes through CopyText like any
  // other.
  return TextByFid(pDictionary, pBuffer, nSize, pLength, pError, [&](const CAppendixA& dictionary) {
    return dictionary.LookupRippleFieldName(nFid);
  });
}

vu_status vu_dictionary_lookup_ripple_field_fid_by_name(const vu_dictionary* pDictionary,
                                                        const char* pName, size_t nLength,
                                                        int32_t* pFid, vu_error* pError) {
  // Takes a name but returns a number, so it uses ByName and the caller provides no buffer.
  return ByName(pDictionary, pName, nLength, pFid, pError,
                [](const CAppendixA& dictionary, const std::string& strName) {
                  return dictionary.LookupRippleFieldFID(strName);
                });
}

vu_status vu_dictionary_lookup_ripple_field_fid_by_fid(const vu_dictionary* pDictionary,
                                                       int32_t nFid, int32_t* pRippleFid,
                                                       vu_error* pError) {
  return ByFid(pDictionary, pRippleFid, pError,
               [&](const CAppendixA& dictionary) { return dictionary.LookupRippleFieldFID(nFid); });
}

vu_status vu_dictionary_field_exists_by_name(const vu_dictionary* pDictionary, const char* pName,
                                             size_t nLength, int* pExists, vu_error* pError) {
  return ByName(pDictionary, pName, nLength, pExists, pError,
                [](const CAppendixA& dictionary, const std::string& strName) {
                  // The answer is in `*pExists`, not in the status: a name that the dictionary
                  // lacks still gives VU_OK, with 0 stored.
                  return vu::ToInt(dictionary.FieldExists(strName));
                });
}

vu_status vu_dictionary_field_exists_by_fid(const vu_dictionary* pDictionary, int32_t nFid,
                                            int* pExists, vu_error* pError) {
  return ByFid(pDictionary, pExists, pError, [&](const CAppendixA& dictionary) {
    // ToInt makes the bool an int for C, so the stored value has the type that pExists points to.
    return vu::ToInt(dictionary.FieldExists(nFid));
  });
}

// Answers only yes or no. The width and row come from vu_dictionary_get_page_field_data_by_name,
// which also tells whether the field was found.
vu_status vu_dictionary_is_page_field_by_name(const vu_dictionary* pDictionary, const char* pName,
                                              size_t nLength, int* pPageField, vu_error* pError) {
  return ByName(pDictionary, pName, nLength, pPageField, pError,
                [](const CAppendixA& dictionary, const std::string& strName) {
                  return vu::ToInt(dictionary.IsPageField(strName));
                });
}

vu_status vu_dictionary_is_page_field_by_fid(const vu_dictionary* pDictionary, int32_t nFid,
                                             int* pPageField, vu_error* pError) {
  // A null pPageField is caught inside ByFid as the result pointer, ahead of the lookup.
  return ByFid(pDictionary, pPageField, pError, [&](const CAppendixA& dictionary) {
    return vu::ToInt(dictionary.IsPageField(nFid));
  });
}

vu_status vu_dictionary_get_page_field_data_by_name(const vu_dictionary* pDictionary,
                                                    const char* pName, size_t nLength, int* pFound,
                                                    int32_t* pPageWidth, int32_t* pPageRow,
                                                    vu_error* pError) {
  return vu::Guard(pError, [&]() -> vu_status {
    std::string strName;
    if (!vu::Require(pDictionary && pFound && pPageWidth && pPageRow, pError,
                     "dictionary or result pointer is null") ||
        !vu::ToString(pName, nLength, strName, pError)) {
      return VU_ERROR_ARGUMENT;
    }
    std::int32_t nWidth = 0;
    std::int32_t nRow = 0;
    const bool bFound = Dictionary(pDictionary)->GetPageFieldData(strName, nWidth, nRow);
    return StorePageData(bFound, nWidth, nRow, pFound, pPageWidth, pPageRow, pError);
  });
}

vu_status vu_dictionary_get_page_field_data_by_fid(const vu_dictionary* pDictionary, int32_t nFid,
                                                   int* pFound, int32_t* pPageWidth,
                                                   int32_t* pPageRow, vu_error* pError) {
  // Same steps as the lookup by name, without a name to convert.
  return vu::Guard(pError, [&]() -> vu_status {
    if (!vu::Require(pDictionary && pFound && pPageWidth && pPageRow, pError,
                     "dictionary or result pointer is null")) {
      return VU_ERROR_ARGUMENT;
    }
    std::int32_t nWidth = 0;
    std::int32_t nRow = 0;
    // The flag is kept apart from the numbers, so a width or row of 0 is not mistaken for a field
    // that was not found.
    const bool bFound = Dictionary(pDictionary)->GetPageFieldData(nFid, nWidth, nRow);
    return StorePageData(bFound, nWidth, nRow, pFound, pPageWidth, pPageRow, pError);
  });
}

vu_status vu_dictionary_get_item_by_name(const vu_dictionary* pDictionary, const char* pName,
                                         size_t nLength, int* pFound, vu_field* pField,
                                         vu_error* pError) {
  return ItemByText(pDictionary, pName, nLength, pFound, pField, pError,
                    [](const CAppendixA& dictionary, const std::string& strName) {
                      return dictionary.GetItem(strName);
                    });
}

vu_status vu_dictionary_get_item_by_fid(const vu_dictionary* pDictionary, int32_t nFid, int* pFound,
                                        vu_field* pField, vu_error* pError) {
  return vu::Guard(pError, [&]() -> vu_status {
    if (!vu::Require(pDictionary, pError, "dictionary pointer is null")) return VU_ERROR_ARGUMENT;
    return StoreItem(Dictionary(pDictionary)->GetItem(nFid), pFound, pField, pError);
  });
}

vu_status vu_dictionary_for_each(const vu_dictionary* pDictionary, vu_field_visitor fnVisitor,
                                 void* pUserData, vu_error* pError) {
  return vu::Guard(pError, [&]() -> vu_status {
    // Both pointers are used in the loop without further tests.
    if (!vu::Require(pDictionary && fnVisitor, pError, "dictionary or visitor is null")) {
      return VU_ERROR_ARGUMENT;
    }
    for (const auto& entry : *Dictionary(pDictionary)) {
      // One record per entry, on the stack: the visitor must not keep its address, though the
      // texts it points to belong to the dictionary and outlast the visit.
      vu_field field;
      ToField(*entry.second, field);
      // A non-zero answer ends the walk early and is still a success. A visitor that returns 1 at
      // the third entry is called three times, and the status is VU_OK.
      if (fnVisitor(pUserData, &field) != 0) break;
    }
    return vu::Succeed(pError);
  });
}

const char* vu_type_name(int nType) { return TypeName(static_cast<EAppendix_AType>(nType)); }

vu_status vu_type_from_name(const char* pName, size_t nLength, int* pType, vu_error* pError) {
  return vu::Guard(pError, [&]() -> vu_status {
    std::string strName;
    if (!vu::Require(pType, pError, "result pointer is null") ||
        !vu::ToString(pName, nLength, strName, pError)) {
      return VU_ERROR_ARGUMENT;
    }
    *pType = ParseTypeName(strName);
    return vu::Succeed(pError);
  });
}

vu_status vu_dictionary_find_field(const vu_dictionary* pDictionary, const char* pKey,
                                   size_t nLength, int* pFound, vu_field* pField,
                                   vu_error* pError) {
  return ItemByText(pDictionary, pKey, nLength, pFound, pField, pError, FindFieldByKey);
}

}  // extern "C"
