// The name prompts.
#include "screen/name_prompt.h"

#include "screen/text_ops.h"

namespace calcport::screen {

// Prompts that read a typed name through the console's line input, the framed one wiping its
// window from the screen afterwards.
std::string ReadName(terminal::Console& console, size_t maxLength) {
  return console.ReadLine(maxLength, terminal::Console::EscOnEmpty::kCancels);
}

std::string AskVariableName(terminal::Console& console) {
  terminal::TextScreen& screen = console.Screen();
  OpenFramedWindow(screen, 30, 10, 50, 13, kWhite, kBlue);
  screen.WriteLine("       Var name     ");
  std::string name = ReadName(console, 255);
  // These corners are OpenFramedWindow's whole-screen case, so no frame is drawn.
  OpenFramedWindow(screen, 1, 1, 80, 25, kLightGrey, kBlack);
  return name;
}

}  // namespace calcport::screen
