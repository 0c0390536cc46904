#include "app/app_main.h"

#include <QApplication>

int RunRidiri(int argc, char **argv) {
  QApplication app(argc, argv);
  return 0;
}
