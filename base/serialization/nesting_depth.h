#pragma once

// The depth limit of the object-form readers and writers of nested values:
// records and record sets inside record fields, arrays and objects inside
// dynamic values. Each nested level holds one NestingLevel while it is read
// or written; a level beyond AnyValue::MAX_DEPTH (the limit of the text
// reader of dynamic values) is refused before anything of it is read or
// written, so that a hostile document or a value built that deep by code
// cannot exhaust the stack.
//
// The count is per thread and covers every reader and writer of one call
// together, also custom readers and writers that call back into the
// built-in ones. Not exported.

namespace vuri {

class Exception;

namespace objform {

class NestingLevel {
 public:
  enum Direction { kReading, kWriting };

  // Enters one level deeper. Past the limit, reading throws
  // RPCObjectParseException and writing vuri::Exception, both with the text
  // "Превышена допустимая глубина вложенности"; the depth is then unchanged.
  explicit NestingLevel(Direction direction);
  ~NestingLevel();
  NestingLevel(const NestingLevel&) = delete;
  NestingLevel& operator=(const NestingLevel&) = delete;

  // Whether `error` is the refusal above. The readers that wrap the errors
  // of nested values in the name of their field pass it on as it is: one
  // wrapper per level would grow the text with the square of the depth.
  static bool IsLimitError(const Exception& error);
};

}  // namespace objform
}  // namespace vuri
