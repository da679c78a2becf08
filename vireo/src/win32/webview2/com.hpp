// Small COM helpers for the WebView2 part: an owning interface pointer, a
// reference-counted base for the objects we hand to the runtime, callback
// objects over std::function, and CoTaskMemAlloc'd strings.
#pragma once

#include <windows.h>
#include <objbase.h>

#include <atomic>
#include <cstring>
#include <functional>
#include <string>
#include <utility>

namespace vireo::wv2 {

inline constexpr GUID kIidIUnknown = {0x00000000, 0x0000, 0x0000, {0xc0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};

// Owns one reference to a COM object.
template <class T>
class ComPtr {
public:
    ComPtr() = default;
    ComPtr(std::nullptr_t) {}
    ComPtr(const ComPtr& o) : p_(o.p_) {
        if (p_) p_->AddRef();
    }
    ComPtr(ComPtr&& o) noexcept : p_(std::exchange(o.p_, nullptr)) {}
    ComPtr& operator=(ComPtr o) noexcept {
        std::swap(p_, o.p_);
        return *this;
    }
    ~ComPtr() {
        if (p_) p_->Release();
    }

    // Takes over a reference the caller already owns.
    static ComPtr adopt(T* p) {
        ComPtr r;
        r.p_ = p;
        return r;
    }
    // Adds a reference of its own.
    static ComPtr retain(T* p) {
        if (p) p->AddRef();
        return adopt(p);
    }

    T* get() const noexcept { return p_; }
    T* operator->() const noexcept { return p_; }
    explicit operator bool() const noexcept { return p_ != nullptr; }
    // For out-parameters: releases what is held and exposes the slot.
    T** put() {
        reset();
        return &p_;
    }
    void reset() {
        if (p_) std::exchange(p_, nullptr)->Release();
    }

    // QueryInterface for U (identified by U::iid); empty when unsupported.
    template <class U>
    ComPtr<U> as() const {
        ComPtr<U> r;
        if (p_) p_->QueryInterface(U::iid, reinterpret_cast<void**>(r.put()));
        return r;
    }

private:
    T* p_ = nullptr;
};

// IUnknown for an object that implements the one interface `I` (a struct
// with a static `iid`). Created with one reference, deleted by the last
// Release; the runtime may hold references past our own.
template <class I>
class ComObject : public I {
public:
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
        if (out == nullptr) return E_POINTER;
        if (IsEqualGUID(iid, kIidIUnknown) || IsEqualGUID(iid, I::iid)) {
            *out = static_cast<I*>(this);
            this->AddRef();
            return S_OK;
        }
        *out = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++refs_; }
    ULONG STDMETHODCALLTYPE Release() override {
        ULONG left = --refs_;
        if (left == 0) delete this;
        return left;
    }

protected:
    ComObject() = default;
    virtual ~ComObject() = default;

private:
    std::atomic<ULONG> refs_{1};
};

// A completion or event handler: I::Invoke(Args...) forwards to a function.
// Exceptions never cross back into the runtime; the functions handed in
// catch their own (they run inside Backend::guard), this is the last stop.
template <class I, class... Args>
class Callback final : public ComObject<I> {
public:
    using Fn = std::function<HRESULT(Args...)>;
    static ComPtr<I> make(Fn fn) { return ComPtr<I>::adopt(new Callback(std::move(fn))); }

    HRESULT STDMETHODCALLTYPE Invoke(Args... args) override {
        try {
            return fn_(args...);
        } catch (...) {
            return E_UNEXPECTED;
        }
    }

private:
    explicit Callback(Fn fn) : fn_(std::move(fn)) {}
    Fn fn_;
};

// A string the runtime handed out with CoTaskMemAlloc.
class CoTaskString {
public:
    CoTaskString() = default;
    CoTaskString(const CoTaskString&) = delete;
    CoTaskString& operator=(const CoTaskString&) = delete;
    ~CoTaskString() { CoTaskMemFree(p_); }
    LPWSTR* put() {
        CoTaskMemFree(std::exchange(p_, nullptr));
        return &p_;
    }
    std::wstring_view view() const { return p_ ? std::wstring_view(p_) : std::wstring_view(); }

private:
    LPWSTR p_ = nullptr;
};

// A CoTaskMemAlloc copy of `text` for a getter's out-parameter; nullptr for
// an empty optional-like null input.
inline HRESULT co_task_copy(const std::wstring* text, LPWSTR* out) {
    if (out == nullptr) return E_POINTER;
    *out = nullptr;
    if (text == nullptr) return S_OK;
    const size_t bytes = (text->size() + 1) * sizeof(wchar_t);
    auto* copy = static_cast<LPWSTR>(CoTaskMemAlloc(bytes));
    if (copy == nullptr) return E_OUTOFMEMORY;
    std::memcpy(copy, text->c_str(), bytes);
    *out = copy;
    return S_OK;
}

}  // namespace vireo::wv2
