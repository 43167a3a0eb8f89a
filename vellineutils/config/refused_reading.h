// Internal: readings of a configuration file refused on this thread while a
// call runs that must not see the file's contents change under it (a
// notifier call of the partial-update list). Every reading asks first, so a
// refused one raises before the file is looked for.
#ifndef VELLINEUTILS_CONFIG_REFUSED_READING_H_
#define VELLINEUTILS_CONFIG_REFUSED_READING_H_

class CMarketDataConfigurationFile;

namespace vu_config {

// Refuses the readings of `file` on this thread for its lifetime: they
// raise std::logic_error with the text `szReason`, which must outlive it.
class CRefusedReading {
 public:
  CRefusedReading(const CMarketDataConfigurationFile& file, const char* szReason);
  ~CRefusedReading();
  CRefusedReading(const CRefusedReading&) = delete;
  CRefusedReading& operator=(const CRefusedReading&) = delete;

  // True while a refusal of `file` is in force on this thread, also when
  // refusals of other files were made inside it.
  static bool IsRefused(const CMarketDataConfigurationFile& file);
  // Raises std::logic_error when a reading of `file` is refused on this
  // thread; otherwise does nothing.
  static void ThrowIfRefused(const CMarketDataConfigurationFile& file);

 private:
  static const CRefusedReading* Find(const CMarketDataConfigurationFile& file);

  const CMarketDataConfigurationFile& m_file;
  const char* m_szReason;
  const CRefusedReading* m_pOuter;  // the refusal this one was made inside, or null
};

}  // namespace vu_config

#endif  // VELLINEUTILS_CONFIG_REFUSED_READING_H_
