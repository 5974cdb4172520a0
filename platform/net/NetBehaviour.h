// NetBehaviour: a component with networked state and messages, on an object that carries a
// NetObject (on the same object or a parent).
//
// A behaviour declares its networked members as fields. Each registers itself with the
// behaviour when it is constructed, so the declaration order is the registration order and the
// wire order; it must be the same on every peer (it is, since every peer runs the same code).
//
//   Replicated<T>        a value written only by the host and read everywhere. T is an enum
//                        (32 bits on the wire), std::int32_t (zig-zag varint), bool, float or
//                        FixedText (<= 61 UTF-8 bytes). OnValueChanged(old, new) fires only on a
//                        real change; on the host it fires inside the write, and a handler may
//                        write again (the nested change travels after the outer one).
//   ReplicatedList<T>    a list of records (a type with Serialize/Deserialize, see Wire.h) with
//                        host Add, Set and Clear and OnListChanged events of the same kinds.
//   ServerRpc<Args...>   a client-to-host message. Runs on the host with the sender's ClientId,
//                        which comes from the connection, never from the payload. With
//                        RpcOwnership::Required (the default) only the object's owner may send
//                        it: refused at send on another peer and dropped at the host.
//   ClientRpc<Args...>   a host-to-all message: called on the host, runs on every peer, the host
//                        included; called on a client it does nothing.
// A message declared with Lane::Bulk (large data: takes) travels on the connection's bulk
// stream, which the other messages and changes overtake; bulk messages keep their own order.
// Argument types: std::int32_t, bool, float, enums, FixedText, Bytes (nullable byte array),
// NullableString (nullable UTF-16), and records.
//
// On the host, both kinds of message run inside the call (a host's own ServerRpc runs with
// sender 0). Calling any message before the layer runs, or on an object that is not spawned,
// logs an error and drops the call. Every other message and replicated change of a connection
// travels on one ordered stream, across all objects, in the order it was made.
//
// Values written before the object is spawned are its initial values: set silently, sent
// whole with the spawn. Late joiners receive a snapshot and no change events; OnSpawned runs
// after the initial values are in place, so behaviours raise their own "current state" there.
//
// Example:
//
//   struct Score {
//     std::int32_t playerIndex = -1, likes = 0, dislikes = 0;
//     void Serialize(net::ByteWriter& w) const { w.WriteI32LE(playerIndex); ... }
//     static Score Deserialize(net::ByteReader& r) { return {r.ReadI32LE(), r.ReadI32LE(), r.ReadI32LE()}; }
//     friend bool operator==(const Score&, const Score&) = default;
//   };
//
//   class Voting : public net::NetBehaviour {
//    public:
//     net::ReplicatedList<Score> scores{this};
//     net::Replicated<std::int32_t> current{this, -1};
//     net::ServerRpc<std::int32_t, bool> SubmitVoteServerRpc{this, &Voting::OnSubmitVote,
//                                                           net::RpcOwnership::Anyone};
//     net::ClientRpc<std::int32_t> StartVoteClientRpc{this, &Voting::OnStartVote};
//
//    protected:
//     void OnSpawned() override { current.OnValueChanged.Subscribe(this, &Voting::OnIndex); }
//    private:
//     void OnSubmitVote(std::int32_t target, bool liked, net::ClientId sender);  // host only
//     void OnStartVote(std::int32_t performer);                                  // every peer
//     void OnIndex(std::int32_t before, std::int32_t now);
//   };
//
//   // game code:  SubmitVoteServerRpc(2, true);   StartVoteClientRpc(p);   current = 3;
#pragma once

#include <concepts>
#include <cstdint>
#include <functional>
#include <string>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#include "platform/engine/Component.h"
#include "platform/engine/Event.h"
#include "platform/engine/Exceptions.h"
#include "platform/net/NetTypes.h"
#include "platform/net/Transport.h"
#include "platform/net/Wire.h"

namespace hummbox::net {

class NetBehaviour;
class NetCore;
class NetObject;

enum class SlotKind : std::uint8_t { Value, List, ServerRpc, ClientRpc };
enum class RpcOwnership { Required, Anyone };

// One registered networked member of a behaviour. Not copyable: it is known by its address.
class NetSlot {
 public:
  NetSlot(NetBehaviour* owner, SlotKind kind);
  virtual ~NetSlot() = default;
  NetSlot(const NetSlot&) = delete;
  NetSlot& operator=(const NetSlot&) = delete;

  SlotKind kind() const { return kind_; }
  std::uint32_t index() const { return index_; }
  NetBehaviour& behaviour() const { return *owner_; }
  Lane lane() const { return lane_; }

 protected:
  friend class NetCore;
  friend class NetObject;
  // Values and lists: the whole state (spawn snapshot), without notifications on read.
  virtual void WriteState(ByteWriter&) const {}
  virtual void ReadState(ByteReader&) {}
  // Values and lists: one change made on the host, applied with its notification.
  virtual void ApplyChange(ByteReader&) {}
  // Messages: decodes the arguments whole, then runs the handler.
  virtual void Dispatch(ByteReader&, ClientId /*sender*/) {}
  virtual bool RequiresOwnership() const { return false; }

 private:
  NetBehaviour* owner_;
  SlotKind kind_;
  std::uint32_t index_;

 protected:
  Lane lane_ = Lane::Game;
};

class NetBehaviour : public engine::Component {
 public:
  // The NetObject this behaviour belongs to (this object or the nearest parent), or none.
  NetObject* netObject() const;
  // The running manager of this device, or none.
  NetCore* core() const;

  bool IsSpawned() const;
  bool IsServer() const;
  bool IsHost() const;
  bool IsClient() const;
  bool IsOwner() const;
  bool IsLocalPlayer() const;
  ClientId OwnerClientId() const;
  std::uint64_t NetworkObjectId() const;

  const std::vector<NetSlot*>& slots() const { return slots_; }

 protected:
  // After the object is spawned here, with its initial values in place.
  virtual void OnSpawned() {}
  // Before the object is despawned here (despawn, scene unload, shut-down, host lost).
  virtual void OnDespawned() {}

 public:  // used by the member templates below
  enum class WriteAccess { Local, Replicate, Refused };
  // Whether a write to `slot` may happen here, and whether it travels.
  WriteAccess CheckWrite(const NetSlot& slot) const;
  // Queues one host change of `slot` for every client.
  void SendChange(const NetSlot& slot, const ByteWriter& change);
  // Checks a call of a message; false (with an error logged where due) when it must be dropped.
  bool CheckServerRpc(const NetSlot& slot, RpcOwnership ownership) const;
  bool CheckClientRpc(const NetSlot& slot) const;
  // A client's ServerRpc to the host, or a host's ClientRpc to every client. False (with an
  // error logged) when the arguments exceed the message limit.
  bool SendRpc(const NetSlot& slot, const ByteWriter& args);
  // A behaviour's short description for log lines ("Voting on 'Manager'").
  std::string Describe() const;

 private:
  friend class NetSlot;
  friend class NetObject;
  friend class NetCore;
  std::vector<NetSlot*> slots_;
  mutable engine::Handle<NetObject> object_;
  std::uint32_t behaviourIndex_ = 0;  // position in its object's wire order
};

// Replicated<T> ------------------------------------------------------------------------------
template <Wireable T>
class Replicated final : public NetSlot {
 public:
  explicit Replicated(NetBehaviour* owner, T initial = T{}) : NetSlot(owner, SlotKind::Value), value_(std::move(initial)) {}

  const T& Value() const { return value_; }
  operator const T&() const { return value_; }  // NOLINT: reads like the value
  void SetValue(const T& v) {
    auto access = behaviour().CheckWrite(*this);
    if (access == NetBehaviour::WriteAccess::Refused || value_ == v) return;
    T old = std::exchange(value_, v);
    if (access == NetBehaviour::WriteAccess::Local) return;
    ByteWriter w;
    WireCodec<T>::Write(w, value_);
    behaviour().SendChange(*this, w);
    OnValueChanged.Invoke(std::move(old), value_);
  }
  Replicated& operator=(const T& v) {
    SetValue(v);
    return *this;
  }

  engine::Event<T, T> OnValueChanged;  // (old, new)

 private:
  void WriteState(ByteWriter& w) const override { WireCodec<T>::Write(w, value_); }
  void ReadState(ByteReader& r) override { value_ = WireCodec<T>::Read(r); }
  void ApplyChange(ByteReader& r) override {
    T v = WireCodec<T>::Read(r);
    r.ExpectEnd();
    if (value_ == v) return;
    T old = std::exchange(value_, std::move(v));
    OnValueChanged.Invoke(std::move(old), value_);
  }
  T value_;
};

// ReplicatedList<T> --------------------------------------------------------------------------
enum class ListEventKind : std::uint8_t { Add = 1, Value = 2, Clear = 3 };

template <class T>
struct ListChange {
  ListEventKind kind;
  int index = -1;     // Add: the new element's index; Value: the index set; Clear: -1
  T value{};          // the new element (Add, Value)
  T previousValue{};  // the element replaced (Value)
};

template <Wireable T>
class ReplicatedList final : public NetSlot {
 public:
  explicit ReplicatedList(NetBehaviour* owner) : NetSlot(owner, SlotKind::List) {}

  int Count() const { return static_cast<int>(items_.size()); }
  const T& operator[](int index) const { return items_.at(Checked(index)); }
  const std::vector<T>& Items() const { return items_; }
  auto begin() const { return items_.begin(); }
  auto end() const { return items_.end(); }

  void Add(const T& v) {
    auto access = behaviour().CheckWrite(*this);
    if (access == NetBehaviour::WriteAccess::Refused) return;
    items_.push_back(v);
    Publish(access, {ListEventKind::Add, Count() - 1, v, T{}});
  }
  // Replaces element `index`; nothing happens when it already holds `v`.
  void Set(int index, const T& v) {
    auto access = behaviour().CheckWrite(*this);
    if (access == NetBehaviour::WriteAccess::Refused) return;
    T& slot = items_.at(Checked(index));
    if (slot == v) return;
    T old = std::exchange(slot, v);
    Publish(access, {ListEventKind::Value, index, v, std::move(old)});
  }
  void Clear() {
    auto access = behaviour().CheckWrite(*this);
    if (access == NetBehaviour::WriteAccess::Refused) return;
    items_.clear();
    Publish(access, {ListEventKind::Clear, -1, T{}, T{}});
  }

  engine::Event<const ListChange<T>&> OnListChanged;

 private:
  std::size_t Checked(int index) const {
    if (index < 0 || index >= Count())
      throw engine::ArgumentOutOfRangeException("Index was out of range. Must be non-negative and less than the size of the collection.");
    return static_cast<std::size_t>(index);
  }
  static void WriteChange(ByteWriter& w, const ListChange<T>& c) {
    w.WriteU8(static_cast<std::uint8_t>(c.kind));
    if (c.kind == ListEventKind::Value) w.WriteVarU64(static_cast<std::uint64_t>(c.index));
    if (c.kind != ListEventKind::Clear) WireCodec<T>::Write(w, c.value);
  }
  void Publish(NetBehaviour::WriteAccess access, const ListChange<T>& c) {
    if (access == NetBehaviour::WriteAccess::Local) return;
    ByteWriter w;
    WriteChange(w, c);
    behaviour().SendChange(*this, w);
    OnListChanged.Invoke(c);
  }
  void WriteState(ByteWriter& w) const override {
    w.WriteVarU64(items_.size());
    for (const T& v : items_) WireCodec<T>::Write(w, v);
  }
  void ReadState(ByteReader& r) override {
    std::size_t n = r.ReadLength();  // each element takes at least one byte
    std::vector<T> items;
    for (std::size_t i = 0; i < n; ++i) items.push_back(WireCodec<T>::Read(r));
    items_ = std::move(items);
  }
  void ApplyChange(ByteReader& r) override {
    auto kind = static_cast<ListEventKind>(r.ReadU8());
    ListChange<T> c{kind};
    switch (kind) {
      case ListEventKind::Add:
        c.value = WireCodec<T>::Read(r);
        r.ExpectEnd();
        items_.push_back(c.value);
        c.index = Count() - 1;
        break;
      case ListEventKind::Value: {
        std::uint64_t i = r.ReadVarU64();
        c.value = WireCodec<T>::Read(r);
        r.ExpectEnd();
        if (i >= items_.size()) throw WireError("list index out of range");
        c.index = static_cast<int>(i);
        c.previousValue = std::exchange(items_[i], c.value);
        break;
      }
      case ListEventKind::Clear:
        r.ExpectEnd();
        items_.clear();
        break;
      default:
        throw WireError("unknown list change");
    }
    OnListChanged.Invoke(c);
  }
  std::vector<T> items_;
};

// Messages -----------------------------------------------------------------------------------
namespace detail {
template <class... Args>
void WriteArgs(ByteWriter& w, const Args&... args) {
  (WireCodec<Args>::Write(w, args), ...);
}
template <class... Args>
std::tuple<Args...> ReadArgs(ByteReader& r) {
  std::tuple<Args...> t{WireCodec<Args>::Read(r)...};  // braces: read left to right
  r.ExpectEnd();
  return t;
}
}  // namespace detail

template <Wireable... Args>
class ServerRpc final : public NetSlot {
 public:
  using Handler = std::function<void(Args..., ClientId)>;

  // A member handler: void C::Handle(Args..., ClientId sender).
  template <class C, class M>
    requires std::derived_from<C, NetBehaviour> && std::is_member_function_pointer_v<M>
  ServerRpc(C* owner, M method, RpcOwnership ownership = RpcOwnership::Required, Lane lane = Lane::Game)
      : ServerRpc(owner, Handler([owner, method](Args... a, ClientId s) { (owner->*method)(std::move(a)..., s); }),
                  ownership, lane) {}
  ServerRpc(NetBehaviour* owner, Handler handler, RpcOwnership ownership = RpcOwnership::Required,
            Lane lane = Lane::Game)
      : NetSlot(owner, SlotKind::ServerRpc), handler_(std::move(handler)), ownership_(ownership) {
    lane_ = lane;
  }

  void operator()(Args... args) {
    if (!behaviour().CheckServerRpc(*this, ownership_)) return;
    if (behaviour().IsServer()) {
      if (handler_) handler_(std::move(args)..., kHostClientId);
      return;
    }
    ByteWriter w;
    detail::WriteArgs<Args...>(w, args...);
    behaviour().SendRpc(*this, w);
  }

 private:
  bool RequiresOwnership() const override { return ownership_ == RpcOwnership::Required; }
  void Dispatch(ByteReader& r, ClientId sender) override {
    auto args = detail::ReadArgs<Args...>(r);
    if (handler_) std::apply([&](Args&... a) { handler_(std::move(a)..., sender); }, args);
  }
  Handler handler_;
  RpcOwnership ownership_;
};

template <Wireable... Args>
class ClientRpc final : public NetSlot {
 public:
  using Handler = std::function<void(Args...)>;

  // A member handler: void C::Handle(Args...).
  template <class C, class M>
    requires std::derived_from<C, NetBehaviour> && std::is_member_function_pointer_v<M>
  ClientRpc(C* owner, M method, Lane lane = Lane::Game)
      : ClientRpc(owner, Handler([owner, method](Args... a) { (owner->*method)(std::move(a)...); }), lane) {}
  ClientRpc(NetBehaviour* owner, Handler handler, Lane lane = Lane::Game)
      : NetSlot(owner, SlotKind::ClientRpc), handler_(std::move(handler)) {
    lane_ = lane;
  }

  // The wire goes first, so that messages sent from inside the local handler follow this one.
  void operator()(Args... args) {
    if (!behaviour().CheckClientRpc(*this)) return;
    ByteWriter w;
    detail::WriteArgs<Args...>(w, args...);
    if (!behaviour().SendRpc(*this, w)) return;
    if (handler_) handler_(std::move(args)...);
  }

 private:
  void Dispatch(ByteReader& r, ClientId) override {
    auto args = detail::ReadArgs<Args...>(r);
    if (handler_) std::apply([&](Args&... a) { handler_(std::move(a)...); }, args);
  }
  Handler handler_;
};

}  // namespace hummbox::net
