// The receive exchange: the window, the first packet that tells the calculator's model, and the
// model's loop that answers and stores every variable until the end of transmission.
#include "receive/receive.h"

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "link/transport.h"
#include "platform/files/directory.h"
#include "platform/os/errors.h"
#include "receive/receive_session.h"
#include "screen/notice.h"
#include "screen/text_ops.h"

namespace calcport::receive {
namespace {

using namespace calcport::screen;

// Row 3 of the window, between the title and the names, tells where the files will go.
void DrawReceiveWindow(terminal::TextScreen& screen, const std::string& directory) {
  OpenFramedWindow(screen, 10, 5, 69, 20, kYellow, kBlack);
  SetColors(screen, kLightGrey, kBlack);
  screen.WriteLine("                         RECEIVING");
  constexpr size_t kRoom = 56 - 9;
  const std::string shown =
      directory.size() <= kRoom ? directory : "..." + directory.substr(directory.size() - (kRoom - 3));
  WriteAt(screen, kLightGrey, kBlack, 3, 3, "Into    " + shown);
  screen.MoveTo(1, 15);
  screen.Write("                     Press a key to Quit ");
  // Names and progress lines scroll inside the frame, above the key hint.
  screen.SetWindow(12, 9, 67, 18);
}

std::vector<std::string> NoticeLines(const Stop& stop) {
  std::vector<std::string> lines;
  // Each part word-wrapped to the notice's width: a line cut at the frame would lose its end.
  for (const std::string* part : {&stop.what, &stop.why, &stop.left})
    for (std::string& line : screen::WrapWords(*part, kNoticeWidth)) lines.push_back(std::move(line));
  return lines;
}

void RunExchange(ReceiveSession& s, ReceiveResult& result) {
  // The first header: its machine id tells the model; its command and length are not looked
  // at, the model's layout says what follows.
  if (!s.Receive(packet::kHeaderSize, 0)) return;
  s.SetMachineId(s.At(0));
  switch (s.MachineId()) {
    case packet::MID_TI82:
      s.Show("82");
      ReceiveStreamVariables(s);
      break;
    case packet::MID_TI92:
      ReceiveStreamVariables(s);
      break;
    case packet::MID_TI85:
      ReceiveTi85Variables(s);
      break;
    default: {
      // The newer models keep their variables in their standard files.
      if (const packet::ModelInfo* model = packet::ModelOfCalculatorId(s.MachineId())) {
        ReceiveStandardVariables(s, *model);
        break;
      }
      // Another machine: nothing is answered or stored, and it is no error; the user is told.
      char what[80];
      std::snprintf(what, sizeof what, "Machine id 0x%02X is no calculator of the link port.",
                    s.MachineId());
      s.Observer().Fault(what);
      result.unknownMachineId = s.MachineId();
      break;
    }
  }
}

}  // namespace

ReceiveResult ReceiveVariables(link::Link& link, terminal::Console& console,
                               const std::string& groupName, bool toGroupFile,
                               files::Earlier earlier) {
  DrawReceiveWindow(console.Screen(), StoreDirectory(groupName, toGroupFile));
  ReceiveSession session(link, console, groupName, toGroupFile, earlier);
  ReceiveResult result;
  try {
    RunExchange(session, result);
  } catch (const os::FileError&) {
    // The files written so far stay as they are; the one open is closed as the stack unwinds.
    // The cable is left at rest, both lines released.
    link::WriteLines(link, 3);
    throw;
  }
  if (const auto& stop = session.Stopped())
    ShowNotice(console, NoticeLines(*stop));
  result.keptPartFile = session.KeptPartFile();
  return result;
}

std::string StoreDirectory(const std::string& groupName, bool toGroupFile) {
  const std::string here = files::CurrentDirectory();
  if (!toGroupFile) return here;
  const std::string directory = files::SplitPath(groupName).directory;
  if (directory.empty()) return here;
  std::string path = (std::filesystem::path(here) / directory).lexically_normal().string();
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  return path;
}

}  // namespace calcport::receive
