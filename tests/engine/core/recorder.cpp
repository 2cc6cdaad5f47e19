/*
 * Gives the shared test components their reflection tables and their one journal. Members are
 * bound to string names here, which is how a test can call Invoke with "Ping" and reach the
 * method, and RegisterTestComponents adds the three types to the global Registry.
 */
#include "recorder.h"

#include <algorithm>

namespace engine::testing {

std::vector<std::string>& Recorder::Journal() {
  // The static lives as long as the process, so entries of earlier tests stay until a test clears
  // them.
  static std::vector<std::string> journal;
  return journal;
}

int Recorder::CountOf(const std::string& entry) {
  return static_cast<int>(std::count(Journal().begin(), Journal().end(), entry));
}

void Recorder::Reflect(TypeBuilder<Recorder>& t) {
  t.Field("speed", &Recorder::speed);
  t.Field("link", &Recorder::link);
  t.Field("links", &Recorder::links);
  t.Property("hits", &Recorder::hits);
  t.Operation("Ping", &Recorder::Ping);
  t.Operation("TakeInt", &Recorder::TakeInt);
  t.Operation("TakeFloat", &Recorder::TakeFloat);
  t.Operation("TakeString", &Recorder::TakeString);
  t.Operation("TakeTransform", &Recorder::TakeTransform);
}

void Listener::Reflect(TypeBuilder<Listener>& t) { t.Operation("Ping", &Listener::Ping); }

void Quiet::Reflect(TypeBuilder<Quiet>& t) { t.Field("value", &Quiet::value); }

void RegisterTestComponents() {
  Registry::Global().Add<Recorder>();
  Registry::Global().Add<Listener>();
  Registry::Global().Add<Quiet>();
}

}  // namespace engine::testing
