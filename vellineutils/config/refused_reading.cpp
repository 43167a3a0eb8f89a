#include "vellineutils/config/refused_reading.h"

#include <stdexcept>

namespace vu_config {
namespace {

// The innermost refusal on this thread: a chain of frames on the stack, so
// there is nothing to destroy per thread.
thread_local const CRefusedReading* t_pInnermost = nullptr;

}  // namespace

CRefusedReading::CRefusedReading(const CMarketDataConfigurationFile& file, const char* szReason)
    : m_file(file), m_szReason(szReason), m_pOuter(t_pInnermost) {
  t_pInnermost = this;
}

CRefusedReading::~CRefusedReading() { t_pInnermost = m_pOuter; }

const CRefusedReading* CRefusedReading::Find(const CMarketDataConfigurationFile& file) {
  for (const CRefusedReading* pRefusal = t_pInnermost; pRefusal; pRefusal = pRefusal->m_pOuter) {
    if (&pRefusal->m_file == &file) return pRefusal;
  }
  return nullptr;
}

bool CRefusedReading::IsRefused(const CMarketDataConfigurationFile& file) {
  return Find(file) != nullptr;
}

void CRefusedReading::ThrowIfRefused(const CMarketDataConfigurationFile& file) {
  if (const CRefusedReading* pRefusal = Find(file)) throw std::logic_error(pRefusal->m_szReason);
}

}  // namespace vu_config
