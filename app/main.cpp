// truckrace: parses the command line and runs the application (app/application.h).
#include "app/application.h"
#include "app/options.h"

int main(int argc, char** argv) {
  app::Options options;
  int code = app::ParseOptions(argc, argv, options);
  if (code >= 0) return code;
  return app::Application(options).Run();
}
