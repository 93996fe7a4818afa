// The events that views handle: keys, mouse, commands and broadcasts.
#pragma once

#include <cstdint>
#include <string>

#include "platform/terminal/keys.h"
#include "ui/geometry.h"

namespace calcport::ui {

class View;

// A paste travels like a key, down the focus chain, and carries its text.
enum class EventType : uint8_t { Nothing, Key, Mouse, Command, Broadcast, Paste };

// A view that acts on an event clears it, so that no other view acts on it too. Mouse
// positions are screen cells; a view turns them into its own with View::MakeLocal.
struct Event {
  EventType type = EventType::Nothing;
  terminal::KeyEvent key{};
  terminal::MouseEvent mouse{};
  int command = 0;
  // For commands and broadcasts: the view that sent it, or the view it is about (a close
  // command names its window); none for a command meant for whoever is focused.
  View* info = nullptr;
  std::string text;  // for a paste: the pasted bytes (terminal::PasteEvent)

  static Event OfKey(terminal::KeyEvent k) { Event e; e.type = EventType::Key; e.key = k; return e; }
  static Event OfMouse(terminal::MouseEvent m) {
    Event e; e.type = EventType::Mouse; e.mouse = m; return e;
  }
  static Event OfPaste(std::string text) {
    Event e; e.type = EventType::Paste; e.text = std::move(text); return e;
  }
  static Event OfCommand(int command, View* info = nullptr) {
    Event e; e.type = EventType::Command; e.command = command; e.info = info; return e;
  }
  static Event OfBroadcast(int command, View* info = nullptr) {
    Event e; e.type = EventType::Broadcast; e.command = command; e.info = info; return e;
  }

  void Clear() { type = EventType::Nothing; }
  bool Handled() const { return type == EventType::Nothing; }
  bool IsKey(terminal::Key k, uint8_t modifiers = terminal::kNoModifier) const {
    return type == EventType::Key && key.key == k && key.modifiers == modifiers;
  }
  bool IsCommand(int c) const { return type == EventType::Command && command == c; }
  bool IsBroadcast(int c) const { return type == EventType::Broadcast && command == c; }
  bool IsMouse(terminal::MouseAction a) const { return type == EventType::Mouse && mouse.action == a; }
  Point Where() const { return {mouse.x, mouse.y}; }
  // A plain printable character, without Alt or Ctrl.
  bool IsPrintable() const {
    return type == EventType::Key && key.key == terminal::Key::Char && key.ch >= 0x20 &&
           (key.modifiers & (terminal::kAlt | terminal::kCtrl)) == 0;
  }
  bool IsAltChar() const {
    return type == EventType::Key && key.key == terminal::Key::Char &&
           key.modifiers == terminal::kAlt;
  }
};

}  // namespace calcport::ui
