// The shared IUnknown of COM classes: which interfaces QueryInterface gives,
// and that the last Release deletes the object.
#include <gtest/gtest.h>

#include "kora/com_object.h"
#include "kora/com_ptr.h"

using namespace kora::com;

namespace {

class IFirst : public IUnknown {
  public:
    static constexpr IID kIID = {0x1F1F1F1F, 0x0001, 0x0001, {1, 1, 1, 1, 1, 1, 1, 1}};
    virtual int First() = 0;
};

class ISecond : public IUnknown {
  public:
    static constexpr IID kIID = {0x2F2F2F2F, 0x0002, 0x0002, {2, 2, 2, 2, 2, 2, 2, 2}};
    virtual int Second() = 0;
};

class INever : public IUnknown {
  public:
    static constexpr IID kIID = {0x3F3F3F3F, 0x0003, 0x0003, {3, 3, 3, 3, 3, 3, 3, 3}};
};

// Two interfaces on one object, with counting and QueryInterface left to ComObject. Each interface
// brings its own IUnknown sub-object, so a cast from this class straight to IUnknown would be
// ambiguous.
class Both final : public ComObject<IFirst, ISecond> {
  public:
    explicit Both(int* deleted) : deleted_(deleted) {}
    int First() override { return 1; }
    int Second() override { return 2; }

  private:
    // Private, so that users must let go through Release and cannot delete the object themselves.
    // The tally lives outside the object because the test reads it after the object is gone.
    ~Both() override { ++*deleted_; }
    int* deleted_;
};

class Self : public ComUnknown<Self> {
  public:
    static constexpr IID kIID = {0x4F4F4F4F, 0x0004, 0x0004, {4, 4, 4, 4, 4, 4, 4, 4}};
    explicit Self(int* deleted) : deleted_(deleted) {}

  private:
    ~Self() override { ++*deleted_; }
    int* deleted_;
};

TEST(ComObject, AnswersEachInterfaceAndIUnknownAsTheFirst) {
    int deleted = 0;
    {
        _com_ptr_t<IFirst> first(new Both(&deleted));
        void* out = &deleted;
        ASSERT_EQ(first->QueryInterface(ISecond::kIID, &out), S_OK);
        // The false takes over the reference QueryInterface already added; counting it again would
        // keep the object alive past the block.
        _com_ptr_t<ISecond> second(static_cast<ISecond*>(out), false);
        EXPECT_EQ(second->Second(), 2);
        // Another sub-object of the same object.
        EXPECT_NE(static_cast<void*>(second.GetInterfacePtr()), static_cast<void*>(first.GetInterfacePtr()));

        // IUnknown is the first interface, whichever one is asked.
        ASSERT_EQ(second->QueryInterface(IUnknown::kIID, &out), S_OK);
        // Clients compare IUnknown pointers to tell whether two interfaces belong to one object,
        // so this address must not depend on the interface asked.
        EXPECT_EQ(out, static_cast<void*>(static_cast<IUnknown*>(first.GetInterfacePtr())));
        static_cast<IUnknown*>(out)->Release();

        // Starts non-null, so the null below shows that the failed query cleared it.
        out = &deleted;
        EXPECT_EQ(first->QueryInterface(INever::kIID, &out), E_NOINTERFACE);
        EXPECT_EQ(out, nullptr);
        EXPECT_EQ(first->QueryInterface(ISecond::kIID, nullptr), E_POINTER);

        // Two counted pointers and nothing else: the count is 2.
        EXPECT_EQ(first->AddRef(), 3u);
        EXPECT_EQ(first->Release(), 2u);
        // The reference held through ISecond alone keeps the whole object alive; it goes at the
        // end of the block.
        first = nullptr;
        EXPECT_EQ(deleted, 0);
    }
    EXPECT_EQ(deleted, 1);
}

TEST(ComObject, AClassThatIsItsOwnInterface) {
    int deleted = 0;
    auto* object = new Self(&deleted);
    // A new object starts at a count of 0, so its creator must take the first reference.
    EXPECT_EQ(object->AddRef(), 1u);
    void* out = nullptr;
    ASSERT_EQ(object->QueryInterface(Self::kIID, &out), S_OK);
    EXPECT_EQ(out, object);
    ASSERT_EQ(object->QueryInterface(IUnknown::kIID, &out), S_OK);
    EXPECT_EQ(out, static_cast<IUnknown*>(object));
    EXPECT_EQ(object->QueryInterface(INever::kIID, &out), E_NOINTERFACE);
    // One AddRef and two successful queries make 3; the refused query added nothing, so the
    // releases give 2, 1 and 0.
    EXPECT_EQ(object->Release(), 2u);
    EXPECT_EQ(object->Release(), 1u);
    EXPECT_EQ(deleted, 0);
    EXPECT_EQ(object->Release(), 0u);
    EXPECT_EQ(deleted, 1);
}

}  // namespace
