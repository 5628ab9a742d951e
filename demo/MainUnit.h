#pragma once
// The demonstration program's main form: two pick boxes, a check box and a
// label that reports what a program would read from them.

#include <string>

#include "component/PickChar.h"
#include "platform/controls/Forms.h"
#include "platform/controls/StdCtrls.h"

namespace pickchar::demo {

class TMainForm : public TForm {
public:
    explicit TMainForm(TComponent* AOwner);
    static const TClassInfo& StaticClassInfo();
    const TClassInfo& ClassType() const override;

    // Published fields, set by the form resource.
    TLabel* Label1 = nullptr;
    TPickChar* PickChar1 = nullptr;
    TPickChar* PickChar2 = nullptr;
    TCheckBox* CheckBox1 = nullptr;

    // Published handlers, bound by name to the events of all three controls.
    void PickCharClick(TObject* Sender);
    void PickCharKeyDown(TObject* Sender, TWord& Key, TShiftState Shift);
    void PickCharKeyUp(TObject* Sender, TWord& Key, TShiftState Shift);
    void PickCharMouseDown(TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y);
    void PickCharMouseUp(TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y);

    // Rebuilds the report in Label1; while a key or button is held on
    // `Sender` (Down), its Checked line reads "T..." or "F...".
    void ReportStates(TObject* Sender, bool Down);

    // When set, every report is also written to standard output: a line
    // naming the event and the sender, the report, and a line holding ".".
    static bool EchoReports;

private:
    void Report(const char* event, TObject* Sender, bool Down);
};

// The one main form, assigned before its constructor reads the resource.
extern TMainForm* MainForm;

}  // namespace pickchar::demo
