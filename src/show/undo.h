#pragma once
// The show's undo history: every edit is pushed once it is done, as one step
// per user gesture; several commands of one gesture are bound into a macro.

#include <QString>
#include <functional>
#include <memory>
#include <vector>

namespace kadrin {

class TUndoCommand {
 public:
  explicit TUndoCommand(QString Text = QString()) : text_(std::move(Text)) {}
  virtual ~TUndoCommand() = default;
  TUndoCommand(const TUndoCommand&) = delete;
  TUndoCommand& operator=(const TUndoCommand&) = delete;

  virtual void Undo() = 0;
  virtual void Redo() = 0;
  const QString& Text() const { return text_; }
  void SetText(const QString& Text) { text_ = Text; }

  // Commands with the same id >= 0 may fold into the one before them (a
  // slider dragged in small steps); -1 never merges.
  virtual int Id() const { return -1; }
  // Takes Next's change into this command (Next is dropped afterwards, so
  // its data may be moved out); false when it cannot.
  virtual bool MergeWith(TUndoCommand& Next) {
    (void)Next;
    return false;
  }

 private:
  QString text_;
};

class TUndoStack {
 public:
  TUndoStack();
  ~TUndoStack();
  TUndoStack(const TUndoStack&) = delete;
  TUndoStack& operator=(const TUndoStack&) = delete;

  // Records an edit that is already done; drops whatever could be redone.
  // Inside a macro the command joins the macro instead.
  void Push(std::unique_ptr<TUndoCommand> Command);
  void Undo();
  void Redo();
  bool CanUndo() const { return macros_.empty() && index_ > 0; }
  bool CanRedo() const { return macros_.empty() && index_ < Count(); }
  QString UndoText() const;
  QString RedoText() const;
  int Count() const { return static_cast<int>(commands_.size()); }
  int Index() const { return index_; }

  // The current state is the saved one.
  void SetClean();
  bool IsClean() const { return cleanIndex_ == index_; }
  // Forgets every step; the present state counts as clean.
  void Clear();

  // Steps kept at most (0 = no limit); the oldest go first.
  void SetUndoLimit(int Limit);
  int UndoLimit() const { return limit_; }

  // Nested macros: everything pushed until the outermost EndMacro becomes one
  // step with the outermost text. An empty macro leaves no step.
  void BeginMacro(const QString& Text);
  void EndMacro();
  bool InMacro() const { return !macros_.empty(); }

  std::function<void()> OnChanged;
  std::function<void(bool Clean)> OnCleanChanged;

 private:
  class TMacro;
  void Append(std::unique_ptr<TUndoCommand> Command);
  void ApplyLimit();
  // Fires the callbacks; WasClean is the state before the change.
  void Notify(bool WasClean);

  std::vector<std::unique_ptr<TUndoCommand>> commands_;
  std::vector<std::unique_ptr<TMacro>> macros_;
  int index_ = 0;
  // -1 when the saved state can no longer be reached.
  int cleanIndex_ = 0;
  int limit_ = 0;
};

}  // namespace kadrin
