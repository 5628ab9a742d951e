object FuzzForm: TFuzzForm
  object PickChar1: TPickChar
    Hint = {
      0A0B0C}
  end
end
