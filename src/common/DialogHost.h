#pragma once
// The one seam through which every modal dialog of the program runs, beside the host interface
// (common/Host.h) that carries the message boxes.
//
// Code at any layer builds the headless dialog object (a CDialogModel: the controls' state, the
// algorithm of each button and the waits) and calls its DoModal, which hands it to the installed
// dialog host and returns the result it ended with:
//  - the windowed program installs a host that maps each dialog, by its template id, to the view
//    that shows it, and runs that view modally on the user-interface thread; the view mirrors the
//    controls' state and reports the user's clicks, typing and choices to the dialog object;
//  - a test installs a scripted host that opens the dialog (StartModal) and acts on it as a user
//    would, through UserType, UserClick, UserSelect and UserClose, until it ends; so a test never
//    waits on a window;
//  - headless runs keep the silent host: it opens the dialog and closes it as the user would with
//    Escape, so that the dialog's own Cancel runs, and it ends as cancelled.
// RunModal returns only when the dialog has ended.

class CDialogModel;

class IDialogHost {
public:
    // The dialog host in use; never null (the silent one until another is installed).
    static IDialogHost& Current();
    // Installs a dialog host (null: back to the silent one). The caller keeps it alive while installed.
    static void SetCurrent(IDialogHost* host);

    virtual ~IDialogHost() = default;
    virtual int RunModal(CDialogModel& dialog) = 0;
};

class CSilentDialogHost : public IDialogHost {
public:
    int RunModal(CDialogModel& dialog) override;
};
