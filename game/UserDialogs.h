// The player dialogs: a name for a new or renamed player, and "Who are you?" with the list.
#pragma once

#include <string>

#include "framework/widgets/CheckboxListener.h"
#include "framework/widgets/EditListener.h"
#include "framework/widgets/ListListener.h"
#include "framework/widgets/ListWidget.h"
#include "game/GameDialog.h"

namespace Quib {
class Checkbox;
class EditWidget;
} // namespace Quib

class GameButton;
class GameScrollbar;

// Dialog 19 (new player, with the expert-mode box) or 21 (rename).
class UserNameDialog : public GameDialog, public Quib::EditListener, public Quib::CheckboxListener {
public:
    Quib::EditWidget* mNameEdit = nullptr;     // owned
    Quib::Checkbox* mExpertCheckbox = nullptr; // owned; null when renaming

    UserNameDialog(GameApp* theApp, bool theRename);
    ~UserNameDialog() override;

    // Gives the name field the keyboard.
    void AttachToManager(Quib::WidgetManager* theManager) override;
    void Resize(int theX, int theY, int theWidth, int theHeight) override;
    int GetPreferredHeight(int theWidth) override;
    void Draw(Quib::Graphics* g) override;

    void OnEditEnter(int theId, const std::string& theText) override;
    bool AllowEditChar(int theId, char theChar) override;
    void OnCheckboxToggled(int theId, bool theChecked) override;

    // The field's text without leading blanks, runs of blanks as one, one trailing blank dropped.
    std::string GetName();
    void SetName(const std::string& theName);
    bool IsExpert();

    static std::string NormaliseName(const std::string& theText);
};

// The player list: the selection bar of its own and " (Expert)" after expert players.
class UserListWidget : public Quib::ListWidget {
public:
    GameApp* mApp;
    Quib::Image* mBackground; // not owned; may be null

    UserListWidget(GameApp* theApp, int theId, Quib::Font* theFont, Quib::Image* theBackground,
                   Quib::ListListener* theListener);

    void Draw(Quib::Graphics* g) override;
};

// Dialog 18: pick, create, rename or delete a player.
class UserSelectDialog : public GameDialog, public Quib::ListListener {
public:
    static constexpr const char* kCreateLine = "(Create a New User)";

    UserListWidget* mList = nullptr;     // owned
    GameScrollbar* mScrollbar = nullptr; // owned
    GameButton* mRenameButton = nullptr; // owned, id 1
    GameButton* mDeleteButton = nullptr; // owned, id 2

    explicit UserSelectDialog(GameApp* theApp);
    ~UserSelectDialog() override;

    void Resize(int theX, int theY, int theWidth, int theHeight) override;
    int GetPreferredHeight(int theWidth) override;
    void Draw(Quib::Graphics* g) override;
    void OnButtonRelease(int theId) override;
    void OnListClick(int theId, int theLineIndex, int theClickCount) override;

    // The selected player's name; empty for the create line or no selection.
    std::string GetSelectedName();
    void SetSelectedLine(const std::string& theName);
    // Removes the selected line and selects theSelectName's line (the create line when empty).
    void RemoveSelectedLine(const std::string& theSelectName);
};
