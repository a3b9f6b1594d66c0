#include "base/methods/factory.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace vuri {
namespace {

using Factory::AbstractFactory;
using Factory::FactoryItem;

class NamedItem : public FactoryItem {
 public:
  NamedItem(AbstractFactory& factory, std::string name)
      : FactoryItem(factory), name_(std::move(name)) {}
  void* ImplObject() override { return &name_; }
  const std::string& name() const { return name_; }

 private:
  std::string name_;
};

// Names of the items from the current one back to the oldest.
std::string Chain(const AbstractFactory& factory) {
  std::string out;
  for (FactoryItem* item = factory.Current(); item != nullptr; item = item->Previous()) {
    if (!out.empty()) out += ",";
    out += static_cast<NamedItem*>(item)->name();
  }
  return out;
}

TEST(FactoryTest, EmptyFactoryHasNoItem) {
  AbstractFactory factory;
  EXPECT_EQ(factory.Current(), nullptr);
  EXPECT_EQ(Factory::GetInstance<std::string>(factory), nullptr);
}

TEST(FactoryTest, ItemsFormAStackAndLeaveFromAnywhere) {
  struct Case {
    const char* name;
    std::vector<int> destroy;  // indexes of a, b, c in order of destruction
    std::vector<std::string> chains;  // chain after each destruction
  };
  const Case cases[] = {
      {"newest first", {2, 1, 0}, {"b,a", "a", ""}},
      {"oldest first", {0, 1, 2}, {"c,b", "c", ""}},
      {"middle first", {1, 2, 0}, {"c,a", "a", ""}},
      {"middle last", {0, 2, 1}, {"c,b", "b", ""}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    AbstractFactory factory;
    std::unique_ptr<NamedItem> items[3];
    items[0].reset(new NamedItem(factory, "a"));
    EXPECT_EQ(Chain(factory), "a");
    items[1].reset(new NamedItem(factory, "b"));
    items[2].reset(new NamedItem(factory, "c"));
    EXPECT_EQ(Chain(factory), "c,b,a");
    EXPECT_EQ(items[0]->Next(), items[1].get());
    EXPECT_EQ(items[2]->Next(), nullptr);
    EXPECT_EQ(items[1]->GetFactory(), &factory);
    for (size_t i = 0; i < c.destroy.size(); ++i) {
      items[c.destroy[i]].reset();
      EXPECT_EQ(Chain(factory), c.chains[i]) << "after step " << i;
      // The next links agree with the previous links.
      for (FactoryItem* item = factory.Current(); item != nullptr; item = item->Previous()) {
        if (item->Previous() != nullptr) {
          EXPECT_EQ(item->Previous()->Next(), item);
        }
      }
    }
    EXPECT_EQ(factory.Current(), nullptr);
  }
}

TEST(FactoryTest, ForeignAndRepeatedRegistrationsAreIgnored) {
  AbstractFactory first;
  AbstractFactory second;
  NamedItem a(first, "a");
  NamedItem b(second, "b");
  first.Unregister(&b);  // not one of first's items
  first.Register(&b);    // already registered with second
  first.Register(&a);    // already registered here
  EXPECT_EQ(Chain(first), "a");
  EXPECT_EQ(Chain(second), "b");
  EXPECT_EQ(b.GetFactory(), &second);
  second.Unregister(&b);
  EXPECT_EQ(Chain(second), "");
  EXPECT_EQ(b.GetFactory(), nullptr);
}

// A provider interface and two implementations; the second puts the interface
// behind another base so that the pointer has to be adjusted.
class Greeter : public Factory::BaseFactoryObject<Greeter> {
 public:
  virtual std::string Greet() const = 0;
};

AbstractFactory& GreeterFactory() {
  static AbstractFactory factory;
  return factory;
}

struct Observed {
  FactoryItem* current_at_construction = reinterpret_cast<FactoryItem*>(1);
  FactoryItem* current_at_destruction = reinterpret_cast<FactoryItem*>(1);
};
Observed g_observed;

class DefaultGreeter : public Greeter {
 public:
  DefaultGreeter() { g_observed.current_at_construction = GreeterFactory().Current(); }
  ~DefaultGreeter() override { g_observed.current_at_destruction = GreeterFactory().Current(); }
  std::string Greet() const override { return "default"; }
};

struct Padding {
  virtual ~Padding() = default;
  long long data[3] = {1, 2, 3};
};

class OtherGreeter : public Padding, public Greeter {
 public:
  std::string Greet() const override { return "other"; }
};

TEST(FactoryTest, TemplateItemProvidesItsObjectWhileItIsCurrent) {
  AbstractFactory& factory = GreeterFactory();
  {
    Factory::TemplateItem<Greeter, DefaultGreeter, true> default_item(factory);
    // The object existed before the item was registered.
    EXPECT_EQ(g_observed.current_at_construction, nullptr);
    Greeter* greeter = Factory::GetInstance<Greeter>(factory);
    ASSERT_NE(greeter, nullptr);
    EXPECT_EQ(greeter->Greet(), "default");
    EXPECT_EQ(greeter, &default_item.Object());
    EXPECT_EQ(greeter->GetFactoryItem(), &default_item);
    {
      Factory::TemplateItem<Greeter, OtherGreeter, true> other_item(factory);
      Greeter* other = Factory::GetInstance<Greeter>(factory);
      ASSERT_NE(other, nullptr);
      EXPECT_EQ(other, static_cast<Greeter*>(&other_item.Object()));
      EXPECT_EQ(other->Greet(), "other");
      EXPECT_EQ(other->GetFactoryItem(), &other_item);
    }
    EXPECT_EQ(Factory::GetInstance<Greeter>(factory)->Greet(), "default");
  }
  // The item was unregistered before its object was destroyed.
  EXPECT_EQ(g_observed.current_at_destruction, nullptr);
  EXPECT_EQ(Factory::GetInstance<Greeter>(factory), nullptr);
}

}  // namespace
}  // namespace vuri
