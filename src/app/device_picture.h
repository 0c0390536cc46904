// The device picture shown when a mode button is pressed: for the audiometer tests it
// shows the audiometer for three seconds while the handshake runs; for the hearing aid and
// the hearing manager it asks whether the device is in fitting mode, and its OK starts the
// handshake through the owner's callback.
//
//   m_dlgPicture = std::make_unique<CModelPicture>(this);
//   m_dlgPicture->SetOnConfirmed([this] { return StartConfirmedHandshake(); });
//   m_dlgPicture->DoModal();   // result ignored
#pragma once

#include "platform/dialog.h"

#include <QFont>
#include <QString>
#include <functional>

// Control ids of the device picture.
namespace PictureIds {
constexpr int kPicture = 1079;
constexpr int kOk = 1104;
constexpr int kQuestion = 1105;
constexpr int kCancel = 1106;
}  // namespace PictureIds

// 420 x 420 pictures of the three devices.
inline const QString kPictureAudiometer = QStringLiteral(":/pictures/audiometer.png");
inline const QString kPictureHearingAid = QStringLiteral(":/pictures/hearing_aid.png");
inline const QString kPictureManager = QStringLiteral(":/pictures/hearing_manager.png");
constexpr int kPictureSizePx = 420;

constexpr int kPictureCloseTimer = 1;
constexpr int kPictureCloseMs = 3000;

inline const QString kAidQuestion = QStringLiteral(
    "WV 시리즈가 피팅 모드에 연결되어 있습니까? \nIs the WV series connected to fitting mode ?");
inline const QString kManagerQuestion = QStringLiteral(
    "RV 시리즈가 피팅 모드에 연결되어 있습니까? \nIs the RV series connected to fitting mode ?");

const DialogTemplate &ModelPictureTemplate();

class CModelPicture : public CDialogBase {
  Q_OBJECT

 public:
  explicit CModelPicture(QWidget *parent = nullptr);

  // Run by OK in the fitting and manager modes: the owner disables its test buttons and
  // starts the confirmed handshake (leaving the connecting state). It returns false when
  // no handshake could start (the device was lost while the question was up): the picture
  // then closes at once and nothing is confirmed.
  void SetOnConfirmed(std::function<bool()> onConfirmed) { m_onConfirmed = std::move(onConfirmed); }

  // The picture path shown for a mode.
  static QString PicturePath(uint8_t mode);

  void OnBnClickedOk();
  void OnBnClickedCancel();

 protected:
  bool OnInitDialog() override;
  void OnTimer(int id) override;
  bool PreTranslateKey(QKeyEvent *event) override;

 private:
  QFont m_fontButtons;
  QFont m_fontQuestion;
  std::function<bool()> m_onConfirmed;
};
