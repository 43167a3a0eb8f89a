// The partial-update field list: the names of the fields that may be updated
// partially, read from the file appendix_p in the market data directory.
//
// The process-wide list is norv::NorvSingleton<CAppendixP>::Instance(). The
// file may be read any number of times; each reading replaces the set, and an
// attached notifier hears of every name added (during the reading) and
// removed (after it). A reading that cannot start changes nothing.
//
// Threads: IsPartial and walking the list may run on many threads at once;
// a reading, SetNotifier and UseCustomFileName run while no other thread uses
// the list. The notifier is called on the thread that reads or attaches.
#ifndef VELLINEUTILS_PARTIAL_APPENDIX_P_H_
#define VELLINEUTILS_PARTIAL_APPENDIX_P_H_

#include <cstdint>
#include <string>
#include <unordered_map>

#include "vellineutils/config/market_data_configuration_file.h"
#include "vellineutils/export.h"
#include "vellineutils/norv/singleton.h"
#include "vellineutils/partial/appendix_p_configuration_notifier.h"

// The holder of the process-wide list is defined in the library.
class VELLINEUTILS_API CAppendixP;
template <>
VELLINEUTILS_API boost::scoped_ptr<CAppendixP> norv::NorvSingleton<CAppendixP>::s_spInst;
extern template class norv::NorvSingleton<CAppendixP>;

class VELLINEUTILS_API CAppendixP : public CMarketDataConfigurationFile,
                                    public norv::NorvSingleton<CAppendixP> {
 public:
  // Field name to the number of the reading that last read it.
  typedef std::unordered_map<std::string, std::uint32_t> FieldMap;

  // Reads the file named by UseCustomFileName (default "appendix_p"). With no
  // directory or no file the list is empty (the cause is logged). Running out
  // of memory raises std::bad_alloc, never passes for a missing file; a
  // re-reading that raises it keeps every name it has not reached.
  CAppendixP();
  // Releases the entries; calls no notifier.
  ~CAppendixP() override;

  // Names the file that lists constructed from now on read.
  static void UseCustomFileName(const std::string& strFileName);

  // True when `strField` is in the set, compared byte for byte.
  bool IsPartial(const std::string& strField) const;

  // The entries in the map's own order, which is neither file order nor
  // sorted, and may change when the set changes.
  FieldMap::const_iterator Begin() const { return m_mapFields.begin(); }
  FieldMap::const_iterator End() const { return m_mapFields.end(); }

  const CAppendixPConfigurationNotifier* GetNotifier() const { return m_pNotifier; }

  // Attaches `pNotifier` (not owned; may be null to detach) and tells it of
  // every name in the set. Attaching the notifier already attached does
  // nothing. A notifier must stay alive while attached.
  //
  // A notifier may call SetNotifier from inside any of its calls, to detach
  // itself or to attach another:
  //  - The notifier handed to SetNotifier hears every name of the set, even
  //    when it detaches itself or attaches another during one of those calls;
  //    it must stay alive until SetNotifier returns.
  //  - During a reading, each name goes to the notifier attached at that
  //    moment. One detached from inside a call hears nothing more; one
  //    attached from inside a call first hears the whole set as it stands
  //    (the name of that call included) and then every later change of the
  //    reading, also the removal of a name whose OnFieldRemoved call
  //    attached it. So whoever is attached when the reading ends has been
  //    told exactly the names of the set.
  // A reading of this list started from inside a notifier call of it (by
  // ParseFile, either form) is refused: it raises std::logic_error before
  // the file is looked for, logs nothing and changes nothing. A notifier must not destroy the list (DestroyInstance)
  // from inside a call.
  void SetNotifier(CAppendixPConfigurationNotifier* pNotifier);

 protected:
  // Starts a new reading, reads the lines, then removes (and reports) every
  // name that the reading did not contain. A stream already failed is no
  // reading: false, nothing changes. A stream error during the reading gives
  // false and removes nothing; names read until then are added (and
  // reported) or refreshed, the others keep their earlier parse number. A
  // line longer than c_nMaxLineLength is left out as the base class says. Raises std::logic_error, and changes
  // nothing, when called from inside a notifier call of this list.
  bool DoParseFile(std::istream& stream) override;

  // A comment ('#' first), a field name (spaces at both ends removed), or a
  // line with a space inside, which is logged and ignored.
  void ParseLine(const std::string& strLine) override;

 private:
  // Reports and removes every entry that the current reading did not read.
  void RemoveUnread();

  static std::string s_strFileName;

  FieldMap m_mapFields;
  CAppendixPConfigurationNotifier* m_pNotifier;
  std::uint32_t m_nParseCount;
};

#endif  // VELLINEUTILS_PARTIAL_APPENDIX_P_H_
