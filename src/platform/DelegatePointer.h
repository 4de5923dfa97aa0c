#pragma once
#include <QObject>
#include <QPointer>

// How a screen or a cell holds its delegate: a pointer to the protocol that reads as null once
// the object behind it has been destroyed, when that object is a QObject (a screen). A delegate
// that is no QObject must outlive its holder.
//
//   DelegatePointer<SearchBarcodeViewControllerDelegate> delegate;
//   screen->delegate = cartScreen;
//   if (auto* receiver = delegate.get())
//       receiver->barcodeEntered(code);
template <class Protocol>
class DelegatePointer
{
public:
    DelegatePointer() = default;
    DelegatePointer(Protocol* delegate) { *this = delegate; }

    DelegatePointer& operator=(Protocol* delegate)
    {
        pointer_ = delegate;
        object_ = dynamic_cast<QObject*>(delegate);
        isObject_ = !object_.isNull();
        return *this;
    }

    Protocol* get() const { return isObject_ && object_.isNull() ? nullptr : pointer_; }
    Protocol* operator->() const { return get(); }
    explicit operator bool() const { return get() != nullptr; }

private:
    Protocol* pointer_ = nullptr;
    QPointer<QObject> object_;
    bool isObject_ = false;
};
