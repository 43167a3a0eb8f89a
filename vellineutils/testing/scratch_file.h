// Test helper: an empty file open for reading and writing, in a TempDir of
// its own, removed with it. In place of the C runtime's unnamed temporary
// files, which some runtimes create in the root of the drive, where a test may not write and
// where tests run in parallel collide.
#ifndef VELLINEUTILS_TESTING_SCRATCH_FILE_H_
#define VELLINEUTILS_TESTING_SCRATCH_FILE_H_

#include <cstdio>
#include <filesystem>
#include <string>

#include "vellineutils/testing/temp_dir.h"

namespace velline_testing {

class ScratchFile {
 public:
  ScratchFile()
      : m_pFile(std::fopen((std::filesystem::path(m_dir.Path()) / "scratch").string().c_str(),
                           "w+b")) {}
  ~ScratchFile() {
    if (m_pFile) std::fclose(m_pFile);
  }
  ScratchFile(const ScratchFile&) = delete;
  ScratchFile& operator=(const ScratchFile&) = delete;

  // Null when the file could not be made.
  std::FILE* File() const { return m_pFile; }
  // The file's descriptor, for writers that take one.
  int Descriptor() const { return fileno(m_pFile); }

  // Everything in the file, from its start; what is written next goes
  // where the reading stopped, at the end.
  std::string Contents() const {
    std::rewind(m_pFile);
    std::string strBytes;
    for (int ch = std::fgetc(m_pFile); ch != EOF; ch = std::fgetc(m_pFile)) {
      strBytes += static_cast<char>(ch);
    }
    return strBytes;
  }

 private:
  TempDir m_dir;  // before the file, which it outlives
  std::FILE* m_pFile;
};

}  // namespace velline_testing

#endif  // VELLINEUTILS_TESTING_SCRATCH_FILE_H_
