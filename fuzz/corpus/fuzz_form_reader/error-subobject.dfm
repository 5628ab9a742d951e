object FuzzForm: TFuzzForm
  object PickChar1: TPickChar
    BoxFont = 1
  end
end
