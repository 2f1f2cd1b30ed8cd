#pragma once
// The widgets that carry framework windows: each hands its events to its Window first. Internal
// to platform/ui.

#include <QEvent>
#include <QPaintEvent>
#include <QWidget>

#include "platform/ui/Window.h"

namespace ui {

// The custom event that carries a posted input message to its window (see the harness's Post).
class PostedInputEvent : public QEvent {
 public:
  static QEvent::Type EventType();
  explicit PostedInputEvent(const Message& m) : QEvent(EventType()), message(m) {}
  Message message;
};

void SetWindowOfWidget(QWidget* widget, Window* window);
// The window the widget itself carries (not its ancestors'); null once the window let it go.
Window* OwnWindow(const QWidget* widget);

template <class Base>
class Host : public Base {
 public:
  template <class... Args>
  explicit Host(Window* owner, Args&&... args) : Base(std::forward<Args>(args)...), owner_(owner) {
    SetWindowOfWidget(this, owner);
  }
  // A parent's deletion takes the widget first: its window forgets it.
  ~Host() override {
    if (Live()) owner_->ForgetWidget();
  }

 protected:
  bool event(QEvent* e) override {
    if (Live() && e->type() != QEvent::Paint && owner_->HandleEvent(e)) return true;
    return Base::event(e);
  }
  void paintEvent(QPaintEvent* e) override {
    if (!Live() || !owner_->Paint(e)) Base::paintEvent(e);
  }

 private:
  bool Live() const { return owner_ && OwnWindow(this) == owner_; }
  Window* owner_;
};

}  // namespace ui
