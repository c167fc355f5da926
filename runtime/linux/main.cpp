// VantrelRuntime for Linux: runs the web application packaged at the end of its own file.
#include "runtime/exe_zip_loader.h"
#include "runtime/linux/engine_library.h"
#include "runtime/linux/startup_host_gtk.h"
#include "runtime/startup_values.h"
#include "shared/package/program_image_posix.h"

int main(int argc, char** argv) {
  if (!vantrel::LoadEngineLibrary()) return 1;
  vantrel::TGtkStartupHost host(argc, argv);
  vantrel::posix::RunningProgramImage program;
  return vantrel::RunProgram(host, program, vantrel::Startup());
}
