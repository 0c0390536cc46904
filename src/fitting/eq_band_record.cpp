/*
 * Each band keeps two copies of its texts: held, which the aid was last given, and base, the
 * baseline that typed work is measured against. Each band also has a flag for an upload that was
 * cut short. Reset, Replace and Saved move the baseline, Hold moves only the held copy, and Typed
 * compares what is shown against the baseline.
 */
#include "fitting/eq_band_record.h"

void EqBandRecord::Reset() {
  // The chained assignment gives held and base the same defaults, so right after a reset no band
  // reads as typed.
  for (int k = 0; k < kEqBands; ++k) m_held[static_cast<size_t>(k)] = m_base[static_cast<size_t>(k)] = EqDefaultBand(k);
  m_uploadCut.fill(false);
}

void EqBandRecord::Hold(int k, const EqBandTexts &texts) { m_held[static_cast<size_t>(k)] = texts; }

void EqBandRecord::Replace(int k, const EqBandTexts &texts) {
  m_held[static_cast<size_t>(k)] = m_base[static_cast<size_t>(k)] = texts;
  m_uploadCut[static_cast<size_t>(k)] = false;
}

void EqBandRecord::Saved(const EqBandSet &shown) {
  m_base = shown;
  m_uploadCut.fill(false);
}

bool EqBandRecord::Typed(int k, const EqBandTexts &shown) const {
  // The type is no operator's choice (its list stays disabled), so only the three texts count.
  const EqBandTexts &b = m_base[static_cast<size_t>(k)];
  return shown.fc != b.fc || shown.q != b.q || shown.gain != b.gain;
}

EqBandTexts EqTextsAfterRefusal(EqBandCheck check, const EqBandTexts &shown, const EqBandTexts &held) {
  EqBandTexts out = shown;
  switch (check) {
    case EqBandCheck::FrequencyNotNumber:
    case EqBandCheck::Frequency: out.fc = held.fc; break;
    case EqBandCheck::GainNotNumber:
    case EqBandCheck::Gain: out.gain = held.gain; break;
    case EqBandCheck::QNotNumber:
    case EqBandCheck::Q: out.q = held.q; break;
    case EqBandCheck::Ok:
    case EqBandCheck::Nyquist:
    case EqBandCheck::Unsendable:
    case EqBandCheck::Unstable: break;
  }
  return out;
}
