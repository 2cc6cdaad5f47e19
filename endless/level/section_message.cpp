/*
 * Turns the section-started notice into a delayed pop-up.
 */
#include "endless/level/section_message.h"

#include "endless/level/links.h"

namespace endless {

void SectionMessage::Reflect(engine::TypeBuilder<SectionMessage>& t) {
  t.Field("message", &SectionMessage::message);
  t.Operation("OnSectionStarted", &SectionMessage::OnSectionStarted);
  t.Operation("ShowMessage", &SectionMessage::ShowMessage);
}

void SectionMessage::OnSectionStarted() {
  // ShowMessage reads the text when the delay ends, so a change made within that second is what
  // appears.
  Invoke("ShowMessage", 1.0f);
}

void SectionMessage::ShowMessage() {
  links::ShowInfo(engine(), message);
}

}  // namespace endless
