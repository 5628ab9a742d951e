object FuzzForm: TFuzzForm
  object PickChar1: TPickChar
    Hint = (
      'a'
      'b')
  end
end
