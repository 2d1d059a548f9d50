// Program entry: the application object, the main window, the message loop.
#include <windows.h>

#include "app/FormAvvio.h"
#include "app/SystemMachine.h"

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
  rtl::Application().Initialize();
  app::TSystemMachine machine;
  app::TFrmAvvio form(machine);
  rtl::Application().Run(form);
  return 0;
}
