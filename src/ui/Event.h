#pragma once
// A bound event: one member handler of one object, no captured logic.
//   cmdClean.onClick.Bind<&FrmMain::cmdClean_Click>(this);

namespace ui {

template <typename... Args>
class Event {
 public:
  template <auto Method, typename T>
  void Bind(T* object) {
    object_ = object;
    thunk_ = [](void* o, Args... args) { (static_cast<T*>(o)->*Method)(args...); };
  }
  void Unbind() {
    object_ = nullptr;
    thunk_ = nullptr;
  }
  explicit operator bool() const { return thunk_ != nullptr; }
  void operator()(Args... args) const {
    if (thunk_) thunk_(object_, args...);
  }

 private:
  void* object_ = nullptr;
  void (*thunk_)(void*, Args...) = nullptr;
};

// Mouse event arguments, in the window's twips like the control positions.
struct MouseArgs {
  int button;  // 1 left, 2 right, 4 middle
  int shift;   // 1 shift, 2 ctrl
  int x;       // twips, relative to the control
  int y;
};

}  // namespace ui
