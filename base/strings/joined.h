#pragma once

// vuri::detail::JoinedT: a decorator that writes the elements of an
// enumerator separated by a separator (nothing for no element), each
// element written by the item stringifier. Rendering consumes the
// enumerator; as a message-template argument it is rendered once.
//
//   StringContainerEnumeratorImpl<std::vector<std::wstring>> items(messages);
//   Format(L"errors: %1%", Joined(items, L";\n"));

#include "base/strings/allocator.h"
#include "base/strings/enumerator.h"
#include "base/strings/string_view.h"
#include "base/strings/stringify.h"

namespace vuri {
namespace detail {

// Writes an element through its Stringify specialisation.
struct DefaultItemStringifier {
  template <class CharT, class T>
  void operator()(const Allocator<CharT>& a, const T& item) const {
    Stringify<T>::ToString(a, item);
  }
};

template <class CharT, class ItemStringifier, class T>
struct JoinedT {
  IEnumerator<T>* items;
  BasicStringView<CharT> separator;
  ItemStringifier stringifier;
};

}  // namespace detail

template <class T, class CharT>
detail::JoinedT<CharT, detail::DefaultItemStringifier, T> Joined(IEnumerator<T>& items, const CharT* separator) {
  return {&items, detail::BasicStringView<CharT>(separator), {}};
}
template <class T, class CharT>
detail::JoinedT<CharT, detail::DefaultItemStringifier, T> Joined(IEnumerator<T>& items,
                                                                 detail::BasicStringView<CharT> separator) {
  return {&items, separator, {}};
}

template <class CharT, class ItemStringifier, class T>
struct Stringify<detail::JoinedT<CharT, ItemStringifier, T>> {
  static void ToString(const Allocator<CharT>& a, const detail::JoinedT<CharT, ItemStringifier, T>& joined) {
    detail::AllocatorTransaction<CharT> t(a);
    bool first = true;
    while (joined.items->MoveNext()) {
      if (!first) t.Append(joined.separator.data(), joined.separator.size());
      first = false;
      const T& item = joined.items->GetCurrent();
      t.AppendPiece([&](const Allocator<CharT>& piece) { joined.stringifier(piece, item); });
    }
  }
};

}  // namespace vuri
