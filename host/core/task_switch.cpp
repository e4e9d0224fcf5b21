#include "host/core/task_switch.h"

#include <cstdint>

namespace velt {

#if defined(__x86_64__)

// veltSwitchStacks(void** saveSp, void* loadSp): pushes the callee-saved
// registers and the x87 and SSE control words, stores the stack pointer in
// *saveSp, loads loadSp and pops the same frame from there.
// veltTaskStart: where a new task's first switch-in returns to; its frame
// holds the entry in r13 and its argument in r12. The frame pointer is 0 and
// the return address is undefined, so that backtraces end here.
asm(R"(
    .text
    .p2align 4
    .globl veltSwitchStacks
    .type veltSwitchStacks, @function
veltSwitchStacks:
    .cfi_startproc
    pushq %rbp
    pushq %rbx
    pushq %r12
    pushq %r13
    pushq %r14
    pushq %r15
    subq $16, %rsp
    stmxcsr 8(%rsp)
    fnstcw (%rsp)
    movq %rsp, (%rdi)
    movq %rsi, %rsp
    fldcw (%rsp)
    ldmxcsr 8(%rsp)
    addq $16, %rsp
    popq %r15
    popq %r14
    popq %r13
    popq %r12
    popq %rbx
    popq %rbp
    ret
    .cfi_endproc
    .size veltSwitchStacks, .-veltSwitchStacks

    .p2align 4
    .type veltTaskStart, @function
veltTaskStart:
    .cfi_startproc
    .cfi_undefined rip
    movq %r12, %rdi
    callq *%r13
    ud2
    .cfi_endproc
    .size veltTaskStart, .-veltTaskStart
)");

extern "C" void veltSwitchStacks(void** saveSp, void* loadSp);
extern "C" void veltTaskStart();

namespace {

// The frame veltSwitchStacks pops, lowest address first.
struct StartFrame {
  uint16_t x87Control;
  uint16_t pad0;
  uint32_t pad1;
  uint32_t mxcsr;
  uint32_t pad2;
  uint64_t r15, r14, r13, r12, rbx, rbp;
  uint64_t returnAddress;
};
static_assert(sizeof(StartFrame) == 9 * 8);

constexpr uint16_t kDefaultX87Control = 0x037F;  // the values a new process starts with
constexpr uint32_t kDefaultMxcsr = 0x1F80;

}  // namespace

void prepareTaskContext(TaskContext& context, void* base, size_t size, TaskEntry entry, void* argument) {
  auto top = (reinterpret_cast<uintptr_t>(base) + size) & ~uintptr_t{15};
  // After the final "ret" the stack pointer is top - 16, 16-byte aligned, as
  // the call in veltTaskStart needs it.
  auto* frame = reinterpret_cast<StartFrame*>(top - 16 - sizeof(StartFrame));
  *frame = StartFrame{};
  frame->x87Control = kDefaultX87Control;
  frame->mxcsr = kDefaultMxcsr;
  frame->r13 = reinterpret_cast<uint64_t>(entry);
  frame->r12 = reinterpret_cast<uint64_t>(argument);
  frame->returnAddress = reinterpret_cast<uint64_t>(&veltTaskStart);
  context.stackPointer = frame;
}

void switchTaskContext(TaskContext& from, TaskContext& to) { veltSwitchStacks(&from.stackPointer, to.stackPointer); }

#else

// Other processors: the C library's contexts (which do save the signal mask).
namespace {
void startFromContext(int low, int high) {
  auto bits = (static_cast<uintptr_t>(static_cast<uint32_t>(high)) << 32) | static_cast<uint32_t>(low);
  auto* context = reinterpret_cast<TaskContext*>(bits);
  context->entry(context->argument);
}
}  // namespace

void prepareTaskContext(TaskContext& context, void* base, size_t size, TaskEntry entry, void* argument) {
  getcontext(&context.context);
  context.context.uc_stack.ss_sp = base;
  context.context.uc_stack.ss_size = size;
  context.context.uc_link = nullptr;
  context.entry = entry;
  context.argument = argument;
  auto bits = reinterpret_cast<uintptr_t>(&context);
  makecontext(&context.context, reinterpret_cast<void (*)()>(&startFromContext), 2,
              static_cast<int>(bits & 0xFFFFFFFFu), static_cast<int>(bits >> 32));
}

void switchTaskContext(TaskContext& from, TaskContext& to) { swapcontext(&from.context, &to.context); }

#endif

}  // namespace velt
