// The field dictionary: every field of the network by name and by FID, read
// from the file appendix_a in the market data directory.
//
// The process-wide dictionary is norv::NorvSingleton<CAppendixA>::Instance();
// the constructor reads the file once. Every lookup is const, logs nothing
// and has a fixed answer for a field the dictionary does not hold (0, the
// empty string, eUndefinedType, false or a null pointer).
//
// Threads: once the dictionary exists, any number of threads may look fields
// up at once (lookups only read); AddItem and UseCustomFileName run while no
// other thread uses the dictionary.
#ifndef VELLINEUTILS_DICTIONARY_APPENDIX_A_H_
#define VELLINEUTILS_DICTIONARY_APPENDIX_A_H_

#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "vellineutils/config/market_data_configuration_file.h"
#include "vellineutils/dictionary/appendix_a_item.h"
#include "vellineutils/export.h"
#include "vellineutils/norv/singleton.h"

// The holder of the process-wide dictionary is defined in the library.
class VELLINEUTILS_API CAppendixA;
template <>
VELLINEUTILS_API boost::scoped_ptr<CAppendixA> norv::NorvSingleton<CAppendixA>::s_spInst;
extern template class norv::NorvSingleton<CAppendixA>;

class VELLINEUTILS_API CAppendixA : public CMarketDataConfigurationFile,
                                    public norv::NorvSingleton<CAppendixA> {
 public:
  // The FID index: the (FID, record) pairs in the order they were entered,
  // found through an open-addressing table of their places, so that
  // entering a record allocates nothing of its own.
  class FidMap {
   public:
    typedef std::pair<const std::int32_t, const Appendix_AItem*> value_type;
    typedef std::vector<value_type>::const_iterator const_iterator;

    // Enters `pItem` under `nFid`. False, and nothing entered, when the FID
    // is taken.
    bool Insert(std::int32_t nFid, const Appendix_AItem* pItem);
    // The record entered under `nFid`, or null.
    const Appendix_AItem* Find(std::int32_t nFid) const;

    const_iterator begin() const { return m_vecEntries.begin(); }
    const_iterator end() const { return m_vecEntries.end(); }

   private:
    // The slot that holds `nFid`, or the free slot where it would go.
    std::size_t Probe(std::int32_t nFid) const;
    void Grow();

    std::vector<value_type> m_vecEntries;
    std::vector<std::uint32_t> m_vecSlots;  // place in m_vecEntries + 1; 0 when free
  };

  // Reads the file named by UseCustomFileName (default "appendix_a") from the
  // market data directory. With no directory or no file the dictionary is
  // empty (the cause is logged and in GetLastReading()); a line longer than
  // c_nMaxLineLength is left out. A line whose FID or length holds no
  // number, or one outside 32 bits, raises std::invalid_argument or
  // std::out_of_range, and GetLastReadingOnThisThread() names the line and
  // its pieces; running out of memory raises std::bad_alloc, never a
  // shorter dictionary.
  CAppendixA();
  ~CAppendixA() override;

  // Names the file that dictionaries constructed from now on read.
  static void UseCustomFileName(const std::string& strFileName);

  // The pieces that a definition line is cut into, as views into the line:
  // the name (its spaces at both ends removed), the DDE name, and the FID,
  // ripple field, type word and length as written; empty for a piece the
  // line lacks. Says nothing of whether the line is a comment.
  struct LinePieces {
    std::string_view svName, svDDEName, svFid, svRippleField, svType, svLength;
  };
  static LinePieces CutLine(std::string_view svLine);

  // Stores a copy of `item` and enters it in the name and the FID index;
  // a key already taken keeps its first record.
  void AddItem(const Appendix_AItem& item);

  // The FID of a name. A name not held gives 0 when `bNameOnly` is true;
  // otherwise the number that the text begins with ("77" gives 77, "-12"
  // gives -12, anything not starting with a digit or '-' gives 0).
  std::int32_t LookupFid(const char* szFieldName, bool bNameOnly) const;
  std::int32_t LookupFid(const std::string& strFieldName, bool bNameOnly) const;
  // LookupFid as decimal text; the empty string when it is 0.
  std::string LookupFidStr(const char* szFieldName, bool bNameOnly) const;
  std::string LookupFidStr(const std::string& strFieldName, bool bNameOnly) const;

  EAppendix_AType LookupType(const char* szFieldName) const;
  EAppendix_AType LookupType(const std::string& strFieldName) const;
  EAppendix_AType LookupType(std::int32_t nFid) const;

  std::int32_t LookupLength(const char* szFieldName) const;
  std::int32_t LookupLength(const std::string& strFieldName) const;
  std::int32_t LookupLength(std::int32_t nFid) const;

  // The field's name; the decimal text of `nFid` for a field not held.
  std::string LookupName(std::int32_t nFid) const;

  std::string LookupDDEName(const char* szFieldName) const;
  std::string LookupDDEName(const std::string& strFieldName) const;
  std::string LookupDDEName(std::int32_t nFid) const;

  std::string LookupRippleFieldName(const char* szFieldName) const;
  std::string LookupRippleFieldName(const std::string& strFieldName) const;
  std::string LookupRippleFieldName(std::int32_t nFid) const;

  // The FID of the field's ripple field: the FID of that name if it is held,
  // otherwise the number it begins with (LookupFid with bNameOnly false).
  std::int32_t LookupRippleFieldFID(const char* szFieldName) const;
  std::int32_t LookupRippleFieldFID(const std::string& strFieldName) const;
  std::int32_t LookupRippleFieldFID(std::int32_t nFid) const;

  bool FieldExists(const char* szFieldName) const;
  bool FieldExists(const std::string& strFieldName) const;
  bool FieldExists(std::int32_t nFid) const;

  // True for a held field whose page width and row are both non-zero.
  bool IsPageField(const std::string& strFieldName) const;
  bool IsPageField(std::int32_t nFid) const;

  // For a held field: stores its page width and row (0 and 0 for a field
  // that is no page field) and returns true. Otherwise false, and the two
  // out-parameters keep their values.
  bool GetPageFieldData(const std::string& strFieldName, std::int32_t& nPageWidth,
                        std::int32_t& nPageRow) const;
  bool GetPageFieldData(std::int32_t nFid, std::int32_t& nPageWidth, std::int32_t& nPageRow) const;

  // The record, valid until the dictionary is destroyed; null when not held.
  const Appendix_AItem* GetItem(const char* szFieldName) const;
  const Appendix_AItem* GetItem(const std::string& strFieldName) const;
  const Appendix_AItem* GetItem(std::int32_t nFid) const;

  // The FID index, in its own (unspecified) order. Records reachable only by
  // name are not visited.
  FidMap::const_iterator begin() const { return m_mapFids.begin(); }
  FidMap::const_iterator end() const { return m_mapFids.end(); }

 protected:
  // Reads one line of the file: a comment ('!' first) or a field definition.
  void ParseLine(const std::string& strLine) override;

 private:
  // Enters the record just added to m_items in both indexes; releases it
  // when neither takes it.
  void IndexLastItem(const Appendix_AItem& item);
  const Appendix_AItem* FindName(std::string_view strName) const;
  std::int32_t LookupFidOf(std::string_view strName, bool bNameOnly) const;
  std::int32_t RippleFidOf(const Appendix_AItem* pItem) const;

  // Internal, not part of the interface: here only because the dictionary
  // holds it by value, so its layout is part of the library's ABI.
  // The name index: an open-addressing hash table of record pointers keyed
  // by the records' own names. Like the FID index it allocates only when it
  // grows, never per entry.
  class CNameIndex {
   public:
    // Enters `pItem` under its strName, which must stay unchanged while the
    // record is entered. False, and nothing entered, when the name is taken.
    bool Insert(const Appendix_AItem* pItem);
    // The record entered under exactly `svName`, or null.
    const Appendix_AItem* Find(std::string_view svName) const;

   private:
    struct SSlot {
      std::size_t nHash;
      const Appendix_AItem* pItem;  // null for a free slot
    };
    // The slot that holds `svName`, or the free slot where it would go.
    std::size_t Probe(std::string_view svName, std::size_t nHash) const;
    void Grow();

    std::vector<SSlot> m_vecSlots;  // a power of two of them, at most half used
    std::size_t m_nCount = 0;
  };

  static std::string s_strFileName;

  // Keyed by the records' own strName, so a lookup by a zero-terminated
  // name needs no string of its own.
  CNameIndex m_mapNames;
  FidMap m_mapFids;
  std::deque<Appendix_AItem> m_items;  // owns the records; stable addresses
};

#endif  // VELLINEUTILS_DICTIONARY_APPENDIX_A_H_
