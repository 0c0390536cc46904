// What each equaliser band holds besides the texts its boxes show: the values it held before
// the operator typed (given back to a box whose value Apply refuses, so that the screen, the
// next save and Coeff. Trans keep naming the band the aid was given), and the values last
// loaded, saved or prescribed (so that typed work is not replaced or closed away unasked).
// Window-free.
#pragma once

#include "fitting/eq_bands.h"

#include <array>

using EqBandSet = std::array<EqBandTexts, kEqBands>;

class EqBandRecord {
 public:
  // The opening defaults, held and as the baseline of typed work.
  EqBandRecord() { Reset(); }

  // Opening and Graph Clear: every band back to its defaults, no upload cut short.
  void Reset();
  // Band k was applied or sent with these texts.
  void Hold(int bandIndex, const EqBandTexts &texts);
  // Band k was loaded from a file or prescribed: held, no longer typed work, and no longer
  // part of a cut-short upload.
  void Replace(int bandIndex, const EqBandTexts &texts);
  // Every band was saved as shown: none is typed work any more, nor part of a cut-short upload.
  void Saved(const EqBandSet &shown);
  // A Coeff. Trans cut short: the aid may hold part of the bands, each of which counts as not
  // saved until it is saved or replaced. Kept per band because a prescription replaces only
  // some: those it leaves may still be all the operator has of that upload.
  void NoteUploadCut() { m_uploadCut.fill(true); }

  const EqBandTexts &Held(int bandIndex) const { return m_held[static_cast<size_t>(bandIndex)]; }
  // Whether band k shows an FC, Q or GAIN other than the one last loaded, saved, prescribed
  // or reset: typed since, applied or not.
  bool Typed(int bandIndex, const EqBandTexts &shown) const;
  // Whether any of `bands` shows typed work, or was part of an upload cut short and not saved
  // or replaced since: what closing or replacing those bands would lose.
  template <typename Bands>
  bool Unsaved(const EqBandSet &shown, const Bands &bands) const {
    for (int k : bands)
      if (m_uploadCut[static_cast<size_t>(k)] || Typed(k, shown[static_cast<size_t>(k)])) return true;
    return false;
  }
  bool Unsaved(const EqBandSet &shown) const { return Unsaved(shown, kEqScreenOrder); }

 private:
  EqBandSet m_held;
  EqBandSet m_base;
  std::array<bool, kEqBands> m_uploadCut{};
};

// The texts a band's boxes show after Apply refused them: the refused value's box gets back
// the held value; FC, Q and GAIN are each judged as the check judged them. A band the aid
// cannot run (at or above half the sample rate, coefficients it cannot take or that would not
// be stable) keeps every typed text: the maths cannot say which value to change.
EqBandTexts EqTextsAfterRefusal(EqBandCheck check, const EqBandTexts &shown, const EqBandTexts &held);
