object FuzzForm: TFuzzForm
  object PickChar1: TPickChar
    SelChar = 'ab'
  end
end
