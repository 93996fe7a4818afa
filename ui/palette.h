// The colours of every kind of view, as DOS text attributes (background * 16 + foreground):
// the classic look of blue desktops, grey menus and dialogs and green buttons.
#pragma once

#include <cstdint>

namespace calcport::ui::palette {

inline constexpr uint8_t kShadow = 0x08;  // dark grey on black, over the shadowed characters

struct DesktopColours {
  uint8_t pattern = 0xB0;  // the light shade character
  uint8_t background = 0x71;
};

// Menu bar, menu boxes and status line.
struct MenuColours {
  uint8_t normal = 0x70, hot = 0x74;
  uint8_t selected = 0x20, selectedHot = 0x24;
  uint8_t disabled = 0x78, selectedDisabled = 0x28;
};

struct WindowColours {
  uint8_t frameActive, framePassive, icons, text, selectedText, scrollBar;
};
inline constexpr WindowColours kBlueWindow{0x1F, 0x17, 0x1A, 0x1E, 0x71, 0x31};
inline constexpr WindowColours kCyanWindow{0x3F, 0x37, 0x3A, 0x30, 0x2F, 0x31};
inline constexpr WindowColours kGreyWindow{0x7F, 0x70, 0x7A, 0x70, 0x2F, 0x31};

struct ButtonColours {
  uint8_t normal = 0x20, isDefault = 0x2B, focused = 0x2F, hot = 0x2E, disabled = 0x28;
  uint8_t shadow = 0x70;  // the half blocks beside and under the face
};

struct LabelColours {
  uint8_t normal = 0x70, hot = 0x7E, linkFocused = 0x7F;
};

// Check boxes, radio buttons and list boxes.
struct ClusterColours {
  uint8_t normal = 0x30, focusedItem = 0x3F, hot = 0x3E, disabled = 0x38;
};

struct ListColours {
  uint8_t normal = 0x30, focused = 0x2F, focusedPassive = 0x3F, divider = 0x30;
};

struct InputColours {
  uint8_t text = 0x1F, selected = 0x2F, arrows = 0x1A;
};

struct HistoryColours {
  uint8_t arrow = 0x20, sides = 0x72;
};

inline constexpr DesktopColours kDesktop{};
inline constexpr MenuColours kMenu{};
inline constexpr ButtonColours kButton{};
inline constexpr LabelColours kLabel{};
inline constexpr ClusterColours kCluster{};
inline constexpr ListColours kList{};
inline constexpr InputColours kInput{};
inline constexpr HistoryColours kHistory{};

}  // namespace calcport::ui::palette
