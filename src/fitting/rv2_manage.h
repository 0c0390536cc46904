// The hearing manager's user-band screen: up to three user bands per ear (frequency of the
// 72-band grid, bandwidth, user-band number, volume) and one priority, taken by hand or
// from an analysis file, drawn as the file's two level curves and sent as six 'R'/'S'
// frames. The rules and frames live in manager_bands.h; this class holds the controls.
#pragma once

#include "fitting/manager_bands.h"
#include "platform/dialog.h"

#include <QFont>

class UserBandGraphWidget;

class RV2_MANAGE : public CDialogBase {
  Q_OBJECT

 public:
  enum : int {
    IDC_BTN_SEND = 1064,
    IDC_BTN_LOAD = 1065,
    IDC_STATIC_HIDDEN = 1066,
    IDC_STATIC_STATUS = 1117,
    IDC_RADIO_HEARING = 1198,
    IDC_RADIO_TINNITUS = 1199,
  };
  // Control ids of column 1..6 (index 0..5).
  struct ColumnIds {
    int freq, wide, normal, narrow, order, volume;
  };
  static const std::array<ColumnIds, kUserBandColumns> kColumnIds;
  enum : int { kTimerLinkWatch = 1 };

  explicit RV2_MANAGE(QWidget *parent = nullptr);
  ~RV2_MANAGE() override;

  const UserBandState &State() const { return m_state; }
  UserBandGraphWidget *Graph() const { return m_pGraph; }

 protected:
  bool OnInitDialog() override;
  void OnTimer(int id) override;
  void OnClose() override;
  void OnCancel() override { OnClose(); }
  void OnDestroy() override;

 private:
  void InitControls();
  void ResetUserBands();
  void ShowUserBands();
  void ReadUserBandControls();
  void EnableBandControls();
  void EnableButtons(bool enable);
  bool SendUserBand(int column);
  void RedrawGraph();
  void ShowStatus(const QString &text);

  void OnBnClickedLoad();
  void OnBnClickedUserBandSend();
  void OnCbnSelchangeOrderFirst(int ear);
  void OnCbnSelchangeOrderSecond(int ear);
  void OnCbnSelchangeBandFreq();

  UserBandState m_state;
  QString m_strStatusBase;  // the loaded file's name, or empty
  UserBandGraphWidget *m_pGraph = nullptr;
  QFont m_font;
};
