#include "show/undo.h"

namespace kadrin {

class TUndoStack::TMacro : public TUndoCommand {
 public:
  explicit TMacro(const QString& Text) : TUndoCommand(Text) {}
  void Undo() override {
    // Children are undone newest first, so each one sees the state its own Redo left behind.
    for (auto it = children_.rbegin(); it != children_.rend(); ++it) (*it)->Undo();
  }
  void Redo() override {
    for (auto& child : children_) child->Redo();
  }
  void Add(std::unique_ptr<TUndoCommand> Command) { children_.push_back(std::move(Command)); }
  bool Empty() const { return children_.empty(); }

 private:
  std::vector<std::unique_ptr<TUndoCommand>> children_;
};

TUndoStack::TUndoStack() = default;
TUndoStack::~TUndoStack() = default;

void TUndoStack::Push(std::unique_ptr<TUndoCommand> Command) {
  if (!Command) return;
  if (!macros_.empty()) {
    // No notification here: the history changes only when the outermost macro ends.
    macros_.back()->Add(std::move(Command));
    return;
  }
  const bool wasClean = IsClean();
  Append(std::move(Command));
  Notify(wasClean);
}

void TUndoStack::Append(std::unique_ptr<TUndoCommand> Command) {
  if (index_ < Count()) {
    commands_.resize(static_cast<size_t>(index_));
    // The saved state was in the dropped tail.
    if (cleanIndex_ > index_) cleanIndex_ = -1;
  }
  // Never merge into the saved state: undo must still reach it.
  if (index_ > 0 && cleanIndex_ != index_) {
    TUndoCommand& top = *commands_.back();
    // On a merge, Command is destroyed at return, and index_ and the limit stay as they were.
    if (Command->Id() >= 0 && Command->Id() == top.Id() && top.MergeWith(*Command)) return;
  }
  commands_.push_back(std::move(Command));
  index_ = Count();
  ApplyLimit();
}

void TUndoStack::ApplyLimit() {
  if (limit_ <= 0) return;
  // Steps beyond the limit that could still be redone are kept.
  const int excess = index_ - limit_;
  if (excess <= 0) return;
  // Example: limit 3 with index 5 removes the 2 oldest steps; a clean index of 4 becomes 2, while
  // one of 1 is lost and becomes -1.
  commands_.erase(commands_.begin(), commands_.begin() + excess);
  index_ -= excess;
  if (cleanIndex_ >= 0) cleanIndex_ = cleanIndex_ >= excess ? cleanIndex_ - excess : -1;
}

void TUndoStack::Undo() {
  if (!CanUndo()) return;
  const bool wasClean = IsClean();
  // The index moves first, so the command at the new index is the one undone; Redo does the
  // reverse, running the command at index_ and then advancing.
  --index_;
  commands_[static_cast<size_t>(index_)]->Undo();
  Notify(wasClean);
}

void TUndoStack::Redo() {
  if (!CanRedo()) return;
  const bool wasClean = IsClean();
  commands_[static_cast<size_t>(index_)]->Redo();
  ++index_;
  Notify(wasClean);
}

QString TUndoStack::UndoText() const {
  return CanUndo() ? commands_[static_cast<size_t>(index_ - 1)]->Text() : QString();
}

QString TUndoStack::RedoText() const {
  return CanRedo() ? commands_[static_cast<size_t>(index_)]->Text() : QString();
}

void TUndoStack::SetClean() {
  if (!macros_.empty()) return;
  const bool wasClean = IsClean();
  cleanIndex_ = index_;
  Notify(wasClean);
}

void TUndoStack::Clear() {
  const bool wasClean = IsClean();
  // Open macros are dropped too, together with the commands they held.
  macros_.clear();
  commands_.clear();
  index_ = 0;
  cleanIndex_ = 0;
  Notify(wasClean);
}

void TUndoStack::SetUndoLimit(int Limit) {
  const bool wasClean = IsClean();
  limit_ = Limit < 0 ? 0 : Limit;
  ApplyLimit();
  Notify(wasClean);
}

void TUndoStack::BeginMacro(const QString& Text) {
  macros_.push_back(std::make_unique<TMacro>(Text));
}

void TUndoStack::EndMacro() {
  if (macros_.empty()) return;
  std::unique_ptr<TMacro> macro = std::move(macros_.back());
  macros_.pop_back();
  if (macro->Empty()) return;
  if (!macros_.empty()) {
    macros_.back()->Add(std::move(macro));
    return;
  }
  const bool wasClean = IsClean();
  // TMacro keeps the base Id of -1, so a finished macro never merges into the step before it.
  Append(std::move(macro));
  Notify(wasClean);
}

void TUndoStack::Notify(bool WasClean) {
  if (OnChanged) OnChanged();
  const bool clean = IsClean();
  if (clean != WasClean && OnCleanChanged) OnCleanChanged(clean);
}

}  // namespace kadrin
